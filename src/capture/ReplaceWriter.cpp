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
#include "platform/AtspiSession.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticKeys.h"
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
constexpr double confirmWaitSeconds = 0.2;
constexpr double confirmPollSeconds = 0.02;
// A target that could not be read back (a call that timed out, after which
// it is left alone for a while) is read again for this long.
constexpr double unreadableWaitSeconds = 5.0;
// The bound of the write's accessibility calls. The target has just got its
// window back from the panel and may still be drawing it (a loaded machine, a
// toolkit drawing in software): an answer later than the usual bound is
// still an answer, and an element that has not answered yet is not gone.
constexpr int writeCallTimeoutMs = 2500;
// A paste the target has not fetched by then cannot have landed.
constexpr double fetchWaitSeconds = 2.0;
constexpr double fetchPollSeconds = 0.01;

}  // namespace

QString replaceOutcomeName(ReplaceOutcome outcome) {
    switch (outcome) {
    case ReplaceOutcome::viaAccessibility: return QStringLiteral("viaAccessibility");
    case ReplaceOutcome::viaPaste: return QStringLiteral("viaPaste");
    case ReplaceOutcome::failed: return QStringLiteral("failed");
    case ReplaceOutcome::notEditable: return QStringLiteral("notEditable");
    case ReplaceOutcome::passwordField: return QStringLiteral("passwordField");
    }
    return {};
}

namespace ReplaceWriter {

QString strategyName(PasteClearStrategy strategy) {
    switch (strategy) {
    case PasteClearStrategy::none: return QStringLiteral("none");
    case PasteClearStrategy::selectAll: return QStringLiteral("selectAll");
    case PasteClearStrategy::killLine: return QStringLiteral("killLine");
    case PasteClearStrategy::deleteRegion: return QStringLiteral("deleteRegion");
    }
    return {};
}

bool selectWholeValue(const platform::AccessibilityElement& element) {
    const auto value = element.text();
    if (!value) return false;
    return element.setSelectedTextRange(platform::TextRange{0, static_cast<int>(value->size())});
}

namespace {

// How an accessibility write went, judged by reading the text back: toolkits
// answer "done" to edits they never apply (a browser's text area does).
// unreadable: the text could not be read back, so nothing is known yet.
enum class Written { confirmed, unchanged, garbled, unreadable, refused };

struct AccessibilityWrite {
    Written result = Written::refused;
    platform::AccessibilityElement target;
    QString before;
    QString expected;
};

Written judge(const platform::AccessibilityElement& target, const QString& before, const QString& expected) {
    const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
    const auto now = target.text();
    if (!now) return Written::unreadable;
    if (*now == expected) return Written::confirmed;
    if (*now == before) return Written::unchanged;
    return Written::garbled;
}

// The element an accessibility write goes to: the captured one while it
// lives, else the one focused now (null when there is none).
platform::AccessibilityElement writeTarget(const platform::AccessibilityElement& captured) {
    if (!captured.isNull() && captured.isAlive()) return captured;
    if (!captured.isNull())
        log().debug(QStringLiteral("The captured element does not answer (application held=%1); writing to the focused one")
                        .arg(platform::AtspiSession::isUnresponsive(captured.busName()) ? 1 : 0));
    return platform::AccessibilityFocusTracker::shared().focusedElement();
}

AccessibilityWrite writeViaAccessibility(const QString& text, const platform::AccessibilityElement& captured,
                                         CapturedSelection::Source source,
                                         const std::optional<platform::TextRange>& capturedRange,
                                         const std::optional<QString>& textAtCapture) {
    const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
    AccessibilityWrite write;
    write.target = writeTarget(captured);
    if (write.target.isNull()) {
        log().debug(QStringLiteral("AX path: no focused element (status=%1)").arg(noValueStatus));
        return write;
    }
    const platform::AccessibilityElement& target = write.target;
    const bool fieldValue = source == CapturedSelection::Source::fieldValue;
    // Toolkits answer "done" to edits of read-only fields without doing them:
    // ask the element whether it is editable first. Without its text there is
    // nothing to check the write against.
    const auto before = target.hasState(ATSPI_STATE_EDITABLE) ? target.text() : std::nullopt;
    if (!before) {
        log().debug(QStringLiteral("AX setter rejected (status=%1, attr=%2)")
                        .arg(refusedStatus)
                        .arg(fieldValue ? QStringLiteral("AXValue") : QStringLiteral("AXSelectedText")));
        return write;
    }
    write.before = *before;

    bool accepted = false;
    if (fieldValue) {
        write.expected = text;
        accepted = target.setTextContents(text);
        write.result = judge(target, write.before, write.expected);
        if (write.result == Written::unchanged && selectWholeValue(target)) {
            accepted = target.replaceSelectedText(text) || accepted;
            write.result = judge(target, write.before, write.expected);
        }
    } else if (capturedRange && textAtCapture && target == captured && write.before == *textAtCapture) {
        // The document still holds what was captured: write over the range
        // captured, whatever the selection reads now (a toolkit may report
        // it empty once the focus went to the panel and back), and expect
        // exactly that document with that range replaced.
        write.expected = textAtCapture->left(capturedRange->location) + text +
                         textAtCapture->mid(capturedRange->location + capturedRange->length);
        accepted = target.replaceTextRange(*capturedRange, text);
        write.result = judge(target, write.before, write.expected);
    } else {
        // Put the selection back where it was captured (focus changes may
        // have moved it), unless the document changed since, then replace it.
        if (capturedRange && !textAtCapture && target == captured) target.setSelectedTextRange(*capturedRange);
        const auto range = target.selectedTextRange();
        if (!range) return write;
        write.expected = write.before.left(range->location) + text + write.before.mid(range->location + range->length);
        accepted = target.replaceSelectedText(text);
        write.result = judge(target, write.before, write.expected);
    }
    if (write.result == Written::unchanged && !accepted) {
        write.result = Written::refused;
        log().debug(QStringLiteral("AX setter rejected (status=%1, attr=%2)")
                        .arg(refusedStatus)
                        .arg(fieldValue ? QStringLiteral("AXValue") : QStringLiteral("AXSelectedText")));
    }
    return write;
}

// Reads the text back until the write is settled: the expected text is a
// success at once; the text as it was, or another text (a toolkit may apply a
// replace as a delete then an insert, and be read between the two), is taken
// as the answer only once the toolkit had `confirmWaitSeconds` to finish; a
// text that cannot be read is read again while the target may come back.
QCoro::Task<Written> settle(platform::AccessibilityElement target, QString before, QString expected, Written first) {
    Scheduler& clock = Scheduler::current();
    const double start = clock.now();
    Written result = first;
    while (result == Written::unchanged || result == Written::garbled || result == Written::unreadable) {
        const double waited = clock.now() - start;
        if (result != Written::unreadable && waited >= confirmWaitSeconds) break;
        if (result == Written::unreadable && waited >= unreadableWaitSeconds) break;
        co_await clock.sleep(confirmPollSeconds);
        result = judge(target, before, expected);
    }
    co_return result;
}

}  // namespace

bool setViaAccessibility(const QString& text, const platform::AccessibilityElement& captured,
                         CapturedSelection::Source source, const std::optional<platform::TextRange>& capturedRange,
                         const std::optional<QString>& textAtCapture) {
    return writeViaAccessibility(text, captured, source, capturedRange, textAtCapture).result == Written::confirmed;
}

QCoro::Task<bool> pasteFallback(QString text, PasteClearStrategy strategy, platform::SelectionKind selection) {
    PasteboardSnapshot snapshot = co_await PasteboardSnapshot::take(selection);
    auto& board = platform::Clipboard::instance(selection);
    const quint64 before = board.changeCount();
    if (!writePasteboardText(text, snapshot)) {
        log().error(QStringLiteral("Paste fallback: clipboard write failed"));
        co_return false;
    }
    const quint64 written = board.ownWriteSerial();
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
    case PasteClearStrategy::deleteRegion:
        co_await postKeystroke(KeyCode::deleteBackward, 0);
        co_await scheduler.sleep(beforePasteSeconds);
        break;
    }
    const bool sent = co_await postKeystroke(KeyCode::v, EventFlag::command);
    if (!sent) {
        log().error(QStringLiteral("Paste fallback: the paste chord could not be sent"));
        PasteboardSnapshot::restore(std::move(snapshot), 0);
        PasteboardSnapshot::settlePendingRestores();
        co_return false;
    }
    // X applications fetch the pasted data only when they paste it: a target
    // that never asks for it (a field that cannot be edited) pasted nothing.
    const double fetchDeadline = scheduler.now() + fetchWaitSeconds;
    while (board.fetchedWriteSerial() < written && board.ownWriteSerial() == written && scheduler.now() < fetchDeadline)
        co_await scheduler.sleep(fetchPollSeconds);
    if (board.fetchedWriteSerial() < written) {
        log().error(QStringLiteral("Paste fallback: the target never fetched the text; nothing was pasted"));
        PasteboardSnapshot::restore(std::move(snapshot), 0);
        PasteboardSnapshot::settlePendingRestores();
        co_return false;
    }
    PasteboardSnapshot::restore(std::move(snapshot), restoreDelaySeconds);
    co_return true;
}

QCoro::Task<ReplaceOutcome> replaceText(QString text, platform::AccessibilityElement element,
                                        std::optional<CapturedSelection::Source> source,
                                        std::optional<platform::TextRange> capturedRange,
                                        std::optional<QString> textAtCapture) {
    const auto front = [] {
        // (On a Wayland session the application in front is asked over AT-SPI.)
        const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
        return platform::Workspace::frontmostApplication();
    }();
    std::optional<QString> frontmost;
    if (front && !front->appId.isEmpty()) frontmost = front->appId;
    const bool terminal = isTerminalApp(frontmost);
    const bool ownKeys = hasOwnCopyKey(frontmost);
    // xterm and urxvt paste PRIMARY with the chord they bind; everything else CLIPBOARD.
    const auto selection = pasteChordOf(frontmost) == PasteChord::shiftInsert ? platform::SelectionKind::primary
                                                                            : platform::SelectionKind::clipboard;
    const bool compose = isComposeApp(frontmost);

    // An application held as silent since an earlier call (during the
    // capture, say) is asked again: the accepted text goes nowhere else.
    if (!element.isNull()) platform::AtspiSession::forgetUnresponsive(element.busName());
    const bool trusted = isAccessibilityTrusted();
    if (trusted) {
        const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
        // Whichever road comes next, the field the keys would reach says what
        // it is: a password field is never written, and a field that cannot
        // be edited would take nothing.
        // (Without a captured element, only the focus last reported counts:
        // walking a tree for it would hold every paste up.)
        platform::AccessibilityElement field;
        if (source) {
            field = writeTarget(element);
        } else if (const auto last = platform::AccessibilityFocusTracker::shared().lastReported(); last.isFocused()) {
            field = last;
        }
        if (!field.isNull() && isPasswordField(field)) {
            log().info(QStringLiteral("The field to write is a password field; nothing written"));
            co_return ReplaceOutcome::passwordField;
        }
        if (source && !terminal && !field.isNull() && field == element && isReadOnlyField(field)) {
            log().info(QStringLiteral("The field to write cannot be edited; nothing written"));
            co_return ReplaceOutcome::notEditable;
        }
    }

    const bool viaPasteOnly =
        !source || ownKeys || (compose && *source == CapturedSelection::Source::fieldValue);
    if (!viaPasteOnly && trusted) {
        AccessibilityWrite write = writeViaAccessibility(text, element, *source, capturedRange, textAtCapture);
        write.result = co_await settle(write.target, write.before, write.expected, write.result);
        if (write.result == Written::confirmed) {
            log().info(QStringLiteral("Replaced via AX (%1 chars, source=%2)").arg(text.size()).arg(sourceCaseName(*source)));
            co_return ReplaceOutcome::viaAccessibility;
        }
        if (write.result == Written::unreadable) {
            // The edit may have landed or not: pasting could write it twice.
            log().error(QStringLiteral("Replace failed \u2014 the text could not be read back after the AX write"));
            co_return ReplaceOutcome::failed;
        }
        if (write.result == Written::garbled) {
            // Half an edit (deleted, not inserted): put the text back as it
            // was, so the paste below replaces what the user selected.
            const bool reverted = [&] {
                const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
                return write.target.setTextContents(write.before);
            }();
            const bool restored =
                reverted &&
                co_await settle(write.target, write.before, write.before, Written::unreadable) == Written::confirmed;
            if (!restored) {
                log().error(QStringLiteral("Replace failed \u2014 the AX write changed the text other than asked"));
                co_return ReplaceOutcome::failed;
            }
        }
        if (write.result != Written::refused)
            log().info(QStringLiteral("AX write not applied by the target; pasting instead"));
    }

    PasteClearStrategy strategy = PasteClearStrategy::none;
    if (terminal) {
        strategy = PasteClearStrategy::killLine;
    } else if (ownKeys) {
        // Read from its highlighted region, which the paste must replace.
        strategy = PasteClearStrategy::deleteRegion;
    } else if (source == CapturedSelection::Source::selection) {
        // Only the selection is replaced: select the captured range again
        // where the element allows it, else paste over the selection as it is.
        // Selecting everything would delete text the user did not select.
        const platform::AtspiSession::PatientCalls patient(writeCallTimeoutMs);
        if (capturedRange && !element.isNull() && element.isAlive() && (!textAtCapture || element.text() == textAtCapture))
            element.setSelectedTextRange(*capturedRange);
    } else if (source || compose) {
        strategy = PasteClearStrategy::selectAll;
    }

    // A paste whose keys cannot reach the application in front lands
    // nowhere, whatever fetches the text from the clipboard meanwhile (on
    // GNOME the compositor copies every X clipboard change across).
    bool pasted = false;
    if (platform::SyntheticKeys::reach(front))
        pasted = co_await pasteFallback(text, strategy, selection);
    else
        log().error(QStringLiteral("Paste fallback: synthetic keys cannot reach the application in front; nothing was pasted"));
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
