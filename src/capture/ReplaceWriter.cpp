#include "capture/ReplaceWriter.h"

#include <atspi/atspi.h>

#include "capture/AccessibilityCapture.h"
#include "capture/AppClassification.h"
#include "capture/Pasteboard.h"
#include "capture/PasteboardSnapshot.h"
#include "capture/SyntheticKeystrokes.h"
#include "core/Scheduler.h"
#include "core/Log.h"
#include "platform/AccessibilityFocusTracker.h"
#include "platform/Clipboard.h"
#include "platform/Workspace.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log instance("replace");
    return instance;
}

constexpr double changeWaitSeconds = 0.25;
constexpr double changePollSeconds = 0.005;
constexpr double killLinePauseSeconds = 0.05;
constexpr double beforePasteSeconds = 0.08;
constexpr double restoreDelaySeconds = 0.18;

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
            log().debug(QStringLiteral("AX path: no focused element (status=%1)").arg(noValueStatus));
            return false;
        }
    }

    const bool fieldValue = source == CapturedSelection::Source::fieldValue;
    // Toolkits answer "done" to edits of read-only fields without doing them:
    // ask the element whether it is editable first.
    const bool editable = target.hasState(ATSPI_STATE_EDITABLE);
    bool accepted = false;
    if (!editable) {
        accepted = false;
    } else if (fieldValue) {
        accepted = target.setTextContents(text) && target.text() == text;
    } else {
        // Put the selection back where it was captured (focus changes may
        // have moved it), then replace it.
        if (capturedRange && target == captured) target.setSelectedTextRange(*capturedRange);
        accepted = target.replaceSelectedText(text);
    }
    if (accepted) return true;

    if (editable && fieldValue && selectWholeValue(target) && target.replaceSelectedText(text)) return true;

    log().debug(QStringLiteral("AX setter rejected (status=%1, attr=%2)")
                    .arg(refusedStatus)
                    .arg(fieldValue ? QStringLiteral("AXValue") : QStringLiteral("AXSelectedText")));
    return false;
}

QCoro::Task<bool> pasteFallback(QString text, PasteClearStrategy strategy, platform::SelectionKind selection) {
    PasteboardSnapshot snapshot = PasteboardSnapshot::take(selection);
    const quint64 before = platform::Clipboard::instance(selection).changeCount();
    if (!writePasteboardText(text, snapshot)) {
        log().error(QStringLiteral("Paste fallback: clipboard write failed"));
        co_return false;
    }
    Scheduler& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + changeWaitSeconds;
    while (platform::Clipboard::instance(selection).changeCount() == before && scheduler.now() < deadline)
        co_await scheduler.sleep(changePollSeconds);

    switch (strategy) {
    case PasteClearStrategy::none:
        break;
    case PasteClearStrategy::selectAll:
        co_await postKeystroke(KeyCode::a, EventFlag::command);
        break;
    case PasteClearStrategy::killLine:
        co_await postKeystroke(KeyCode::e, EventFlag::control);
        co_await scheduler.sleep(killLinePauseSeconds);
        co_await postKeystroke(KeyCode::u, EventFlag::control);
        co_await scheduler.sleep(beforePasteSeconds);
        break;
    }
    co_await postKeystroke(KeyCode::v, EventFlag::command);
    PasteboardSnapshot::restore(std::move(snapshot), restoreDelaySeconds);
    co_return true;
}

QCoro::Task<ReplaceOutcome> replaceText(QString text, platform::AccessibilityElement element,
                                        std::optional<CapturedSelection::Source> source,
                                        std::optional<platform::TextRange> capturedRange) {
    std::optional<QString> frontmost;
    if (const auto front = platform::Workspace::frontmostApplication(); front && !front->appId.isEmpty())
        frontmost = front->appId;
    const bool terminal = isTerminalApp(frontmost);
    // xterm and urxvt paste PRIMARY with the chord they bind; everything else CLIPBOARD.
    const auto selection = terminalPaste(frontmost) == TerminalPaste::shiftInsert ? platform::SelectionKind::primary
                                                                                : platform::SelectionKind::clipboard;
    const bool compose = isComposeApp(frontmost);

    const bool viaPasteOnly =
        !source || terminal || (compose && *source == CapturedSelection::Source::fieldValue);
    if (!viaPasteOnly && isAccessibilityTrusted() && setViaAccessibility(text, element, *source, capturedRange)) {
        log().info(QStringLiteral("Replaced via AX (%1 chars, source=%2)").arg(text.size()).arg(sourceCaseName(*source)));
        co_return ReplaceOutcome::viaAccessibility;
    }

    PasteClearStrategy strategy = PasteClearStrategy::none;
    if (terminal) {
        strategy = PasteClearStrategy::killLine;
    } else if (source == CapturedSelection::Source::selection) {
        // Only the selection is replaced: select the captured range again
        // where the element allows it, else paste over the selection as it is.
        // Selecting everything would delete text the user did not select.
        if (capturedRange && !element.isNull() && element.isAlive()) element.setSelectedTextRange(*capturedRange);
    } else if (source || compose) {
        strategy = PasteClearStrategy::selectAll;
    }

    const bool pasted = co_await pasteFallback(text, strategy, selection);
    if (pasted) {
        log().info(QStringLiteral("Replaced via paste fallback (%1 chars, clear=%2)")
                       .arg(text.size())
                       .arg(strategyName(strategy)));
        co_return ReplaceOutcome::viaPaste;
    }
    log().error(QStringLiteral("Replace failed \u2014 both AX and paste paths failed"));
    co_return ReplaceOutcome::failed;
}

}  // namespace ReplaceWriter

}  // namespace corvane
