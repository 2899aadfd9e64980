#include "capture/ReplaceWriter.h"

#include "capture/AccessibilityCapture.h"
#include "core/Log.h"
#include "platform/AccessibilityFocusTracker.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log instance("replace");
    return instance;
}

}  // namespace

QString replaceOutcomeName(ReplaceOutcome outcome) {
    switch (outcome) {
    case ReplaceOutcome::viaAccessibility: return QStringLiteral("viaAccessibility");
    case ReplaceOutcome::viaPaste: return QStringLiteral("viaPaste");
    case ReplaceOutcome::failed: return QStringLiteral("failed");
    }
    return {};
}

namespace ReplaceWriter {

QString strategyName(PasteClearStrategy strategy) {
    switch (strategy) {
    case PasteClearStrategy::none: return QStringLiteral("none");
    case PasteClearStrategy::selectAll: return QStringLiteral("selectAll");
    case PasteClearStrategy::killLine: return QStringLiteral("killLine");
    }
    return {};
}

bool selectWholeValue(const platform::AccessibilityElement& element) {
    const auto value = element.text();
    if (!value) return false;
    return element.setSelectedTextRange(platform::TextRange{0, static_cast<int>(value->size())});
}

bool setViaAccessibility(const QString& text, const platform::AccessibilityElement& captured,
                         CapturedSelection::Source source, const std::optional<platform::TextRange>& capturedRange) {
    platform::AccessibilityElement target;
    if (!captured.isNull() && captured.isAlive()) {
        target = captured;
    } else {
        target = platform::AccessibilityFocusTracker::shared().focusedElement();
        if (target.isNull()) {
            log().debug(QStringLiteral("AX path: no focused element (status=%1)").arg(-25212));
            return false;
        }
    }

    const bool fieldValue = source == CapturedSelection::Source::fieldValue;
    bool accepted = false;
    if (fieldValue) {
        accepted = target.setTextContents(text);
    } else {
        // Put the selection back where it was captured (focus changes may
        // have moved it), then replace it.
        if (capturedRange && target == captured) target.setSelectedTextRange(*capturedRange);
        accepted = target.replaceSelectedText(text);
    }
    if (accepted) return true;

    if (fieldValue && selectWholeValue(target) && target.replaceSelectedText(text)) return true;

    log().debug(QStringLiteral("AX setter rejected (status=%1, attr=%2)")
                    .arg(-25205)
                    .arg(fieldValue ? QStringLiteral("AXValue") : QStringLiteral("AXSelectedText")));
    return false;
}

}  // namespace ReplaceWriter

}  // namespace corvane
