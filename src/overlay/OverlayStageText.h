#pragma once

#include <QColor>
#include <QString>

#include <optional>

#include "overlay/OverlayViewModel.h"

namespace corvane {

// The words and small decisions of the slab that depend only on the model:
// titles, key hints, the intent chip, the loading subtitle, what Accept writes.
namespace overlay_text {

using Stage = OverlayViewModel::ImproveStage;

// The subtitle under the title while loading.
QString loadingSubtitle(OverlayViewModel::LoadingKind kind, const QString& input);
// The title of a stage other than loading.
QString title(const Stage& stage, const std::optional<QString>& transformName);
// The key hint line under the title.
QString keyHint(const Stage& stage);

enum class IconTint { accent, green, orange };
struct StageIcon {
    QString symbol;
    IconTint tint;
};
StageIcon stageIcon(const Stage& stage);

// "Writing.Email" shows as "Writing · Email"; anything else unchanged.
QString intentChipText(const QString& intent);
// Whether the header shows the intent chip (ready, no transform) and its intent.
std::optional<QString> intentChipIntent(const Stage& stage, const std::optional<QString>& transformName);

// The text Accept writes: the user's edit when not empty, else the stage's own text.
QString acceptedText(const Stage& stage, const QString& editedImprovedPrompt);
// Accept is enabled when the stage's own text is not empty.
bool canAccept(const Stage& stage);
// A refinement can be sent: refining, and the request is not blank.
bool canSubmitRefine(const Stage& stage, const QString& improveInstruction);
// The explanation offered under "What changed?", when the stage has one.
std::optional<Explanation> stageExplanation(const Stage& stage);
// The stage's own result text (ready: the improved prompt; refined: the text).
std::optional<QString> stageResultText(const Stage& stage);

}  // namespace overlay_text
}  // namespace corvane
