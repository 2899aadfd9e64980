/*
 * Waits for a copy to reach the clipboard and puts text on a selection for pasting. The caller
 * reads the change count before triggering the copy and passes it to the wait, since a count taken
 * later could already include the change.
 */
#include "capture/Pasteboard.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/Clipboard.h"

namespace corvane {
namespace {
constexpr double waitDeadlineSeconds = 0.6;
constexpr double pollSeconds = 0.015;
}  // namespace

quint64 pasteboardChangeCount() {
    return platform::Clipboard::instance().changeCount();
}

QCoro::Task<PasteboardText> waitForPasteboardText(quint64 changeCountBefore, PasteboardSnapshot snapshot) {
    auto& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + waitDeadlineSeconds;
    // The counter is tested before the first sleep, so a change that has already happened costs no
    // delay.
    while (pasteboardChangeCount() == changeCountBefore && scheduler.now() < deadline)
        co_await scheduler.sleep(pollSeconds);

    PasteboardText result;
    // Read again after the loop, so a change during the last sleep still counts.
    result.changed = pasteboardChangeCount() != changeCountBefore;
    result.snapshot = std::move(snapshot);
    const QString text = co_await platform::Clipboard::instance().readText();
    if (!text.isEmpty()) {
        result.text = text;
    } else {
        static const Log log("capture");
        log.debug(QStringLiteral("Clipboard fallback produced no text within deadline"));
    }
    co_return result;
}

bool writePasteboardText(const QString& text, const PasteboardSnapshot& snapshot) {
    auto& clipboard = platform::Clipboard::instance(snapshot.selection);
    if (clipboard.setText(text)) return true;
    // The selection is in an unknown state now: give the user's contents back.
    clipboard.setContents(snapshot.targets, snapshot.listed);
    return false;
}

}  // namespace corvane
