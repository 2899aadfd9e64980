#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "overlay/OverlayViewModel.h"

namespace corvane {

class FailureCard;
class PromptEditor;
class RefineInstructionField;

// The middle of the slab for one stage: the shimmering subtitle while
// loading, the editable result when ready or refined, the failure card, the
// rate-limit card, or the refinement field. The editor and the field write
// what the user types back to the model.
struct OverlayStageContent {
    struct Hooks {
        std::function<void(const QString&)> accept;
        std::function<void()> cancel;
        std::function<void()> improveRequest;
        std::function<void()> improveSubmit;
        std::function<bool()> live;
    };

    QWidget* widget = nullptr;
    PromptEditor* editor = nullptr;
    RefineInstructionField* field = nullptr;
    FailureCard* failureCard = nullptr;

    static OverlayStageContent build(OverlayViewModel& model, Hooks hooks, QWidget* parent);
};

}  // namespace corvane
