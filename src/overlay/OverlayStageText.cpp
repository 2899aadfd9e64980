/*
 * Derives the slab's words, icon and small yes or no answers from a stage, without keeping any
 * state. The result, accept and explanation functions rest on the stage's own data:
 * stageResultText is the base that acceptedText and canAccept share, so the button and the text it
 * delivers agree on what counts as a result.
 */
#include "overlay/OverlayStageText.h"

#include "core/IntentText.h"
#include "overlay/OverlayFailureKind.h"

namespace corvane::overlay_text {

using Case = Stage::Case;
using LoadingKind = OverlayViewModel::LoadingKind;

// A refinement ignores the input. Otherwise line breaks become spaces and the ends are trimmed, so
// "fix\nthis " shows as “fix this”; input of nothing but white space gets the general sentence
// instead of empty quotes.
QString loadingSubtitle(LoadingKind kind, const QString& input) {
    if (kind == LoadingKind::submittingRefine) return QStringLiteral("Improving…");
    QString text = input;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text = text.trimmed();
    if (text.isEmpty()) return QStringLiteral("Improving your prompt…");
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// A transform name replaces the title in the ready and refined stages alone. Only an absent name
// falls back to the default word; a name that is present but empty gives an empty title.
QString title(const Stage& stage, const std::optional<QString>& transformName) {
    switch (stage.stageCase()) {
    case Case::ready: return transformName.value_or(QStringLiteral("Improved"));
    case Case::refined: return transformName.value_or(QStringLiteral("Refined"));
    case Case::failed:
        switch (stage.asFailed()->error.kind()) {
        case ImprovementError::Kind::noTextSelected: return QStringLiteral("Nothing selected");
        case ImprovementError::Kind::accessibilityDenied: return QStringLiteral("Accessibility needed");
        default: return QStringLiteral("Couldn't improve");
        }
    case Case::rateLimited: return QStringLiteral("Just a moment");
    case Case::refining: return QStringLiteral("Improve");
    case Case::loading: return {};
    }
    return {};
}

QString keyHint(const Stage& stage) {
    switch (stage.stageCase()) {
    case Case::loading: return QStringLiteral("Esc to cancel");
    case Case::ready:
        return stage.asReady()->cached ? QStringLiteral("From cache · ↩ to accept · Tab to improve · Esc to cancel")
                                       : QStringLiteral("↩ to accept · Tab to improve · Esc to cancel");
    case Case::refined: return QStringLiteral("↩ to accept · Esc to cancel");
    case Case::failed: return QStringLiteral("Press Esc to dismiss");
    case Case::rateLimited: return QStringLiteral("Esc to dismiss");
    case Case::refining: return QStringLiteral("Describe what to change · ↩ to improve · Esc to cancel");
    }
    return {};
}

StageIcon stageIcon(const Stage& stage) {
    switch (stage.stageCase()) {
    case Case::refined: return {QStringLiteral("checkmark.seal.fill"), IconTint::green};
    case Case::failed: return {QStringLiteral("exclamationmark.triangle.fill"), IconTint::orange};
    case Case::rateLimited: return {QStringLiteral("hourglass"), IconTint::orange};
    // Ready, loading and refining share this icon.
    default: return {QStringLiteral("wand.and.stars"), IconTint::accent};
    }
}

QString intentChipText(const QString& intent) { return intentDisplayText(intent); }

std::optional<QString> intentChipIntent(const Stage& stage, const std::optional<QString>& transformName) {
    // A named transform already titles the slab, so its intent is not offered.
    if (transformName) return std::nullopt;
    if (auto* r = stage.asReady()) return r->result.intent;
    return std::nullopt;
}

QString acceptedText(const Stage& stage, const QString& editedImprovedPrompt) {
    const auto own = stageResultText(stage);
    if (!own) return {};
    // Clearing the editor therefore does not deliver an empty text: with "Hello" as the stage's
    // text, an empty edit gives "Hello". An edit of spaces is not empty and is delivered as it is.
    return editedImprovedPrompt.isEmpty() ? *own : editedImprovedPrompt;
}

bool canAccept(const Stage& stage) {
    const auto own = stageResultText(stage);
    // Looks at the stage's text and not at the edit, which matches the fallback in acceptedText.
    return own && !own->isEmpty();
}

bool canSubmitRefine(const Stage& stage, const QString& improveInstruction) {
    return stage.is(Case::refining) && !improveInstruction.trimmed().isEmpty();
}

std::optional<Explanation> stageExplanation(const Stage& stage) {
    if (auto* r = stage.asReady()) return r->result.explanation;
    if (auto* r = stage.asRefined()) return r->explanation;
    return std::nullopt;
}

// nullopt means the stage has no result at all; a ready or refined stage with an empty result
// still returns a value, an empty string.
std::optional<QString> stageResultText(const Stage& stage) {
    if (auto* r = stage.asReady()) return r->result.improvedPrompt;
    if (auto* r = stage.asRefined()) return r->text;
    return std::nullopt;
}

}  // namespace corvane::overlay_text
