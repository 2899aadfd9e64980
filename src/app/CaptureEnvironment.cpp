/*
 * Builds the set of callbacks through which the capture coordinator reaches the desktop, and
 * adapts the capture, platform and overlay code to the types it expects. Reads travel inwards: a
 * selection becomes an AccessibilityRead whose opaque target holds a WriteTarget, and the
 * coordinator hands that same pointer back to replace(), which casts it to its real type.
 * Clipboard snapshots make the same round trip as shared_ptr<void>. The first and second
 * accessibility reads share one ReadNotes, so the first must run before the second has anything to
 * do.
 */
#include "app/CaptureEnvironment.h"

#include <QApplication>
#include <QCoroTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "account/AuthClient.h"
#include "app/TimingProbe.h"
#include "app/WindowManager.h"
#include "capture/AccessibilityCapture.h"
#include "capture/AppClassification.h"
#include "capture/BrowserContext.h"
#include "capture/Pasteboard.h"
#include "capture/PasteboardSnapshot.h"
#include "capture/ReplaceWriter.h"
#include "capture/SyntheticKeystrokes.h"
#include "capture/WindowTitleContext.h"
#include "core/Scheduler.h"
#include "data/MemoriesStore.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/ResizeHandleOverlay.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"
#include "platform/Clipboard.h"
#include "platform/HotkeyGrabber.h"
#include "platform/SyntheticKeys.h"
#include "platform/WaylandDesktop.h"
#include "platform/Workspace.h"
#include "shell/SessionBridge.h"

namespace corvane {
namespace {

// Where an accessibility capture came from, handed back to the writer.
struct WriteTarget {
    platform::AccessibilityElement element;
    CapturedSelection::Source source;
    std::optional<platform::TextRange> range;
    // Range and text as they were at capture time; replace() passes both to the writer along with
    // the element.
    std::optional<QString> textAtCapture;
};

// Turns a reader's result into the coordinator's form, keeping apart "nothing found" (nullopt) and
// "nothing may be taken" (a read with no text and a flag set).
std::optional<CaptureCoordinator::AccessibilityRead> accessibilityRead(std::optional<CapturedSelection> selection,
                                                                       const ReadNotes& notes) {
    if (!selection) {
        if (!notes.passwordField && !notes.applicationSilent) return std::nullopt;
        // Returning nullopt here would lose the flags, and the coordinator could not tell that
        // copying from a password field, or sending keys to a silent application, is ruled out.
        CaptureCoordinator::AccessibilityRead unread;
        unread.passwordField = notes.passwordField;
        unread.applicationSilent = notes.applicationSilent;
        return unread;
    }
    CaptureCoordinator::AccessibilityRead read;
    read.text = selection->text;
    read.attachments = selection->attachments;
    read.readAttachments = selection->readAttachments;
    read.attachmentsRead = selection->attachmentsRead;
    read.sourceBundleId = selection->sourceBundleId;
    read.sourceName = sourceDisplayName(selection->source);
    // The process comes from the element that was read, not from the application reported as being
    // in front.
    read.pid = selection->elementRef.processId();
    read.readOnly = selection->readOnly;
    // The element, source, range and text are copied into one shared object, so they outlive the
    // selection and stay valid until the accepted text is written.
    read.target = std::make_shared<WriteTarget>(
        WriteTarget{selection->elementRef, selection->source, selection->selectedRange, selection->textAtCapture});
    return read;
}

// Notes the first paint of any widget in a window.
class FrameWatch : public QObject {
public:
    // The filter sits on the application because paint events go to the individual child widgets,
    // and a filter on the window alone would miss theirs. QObject's destructor removes it.
    explicit FrameWatch(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && window_) {
            // window() gives the top-level ancestor, so a paint of a deeply nested child counts
            // too. The flag is set before the widget handles the event, which is why the waiter
            // must resume on a later turn.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == window_) painted_ = true;
        }
        // False lets the event go on to its receiver; true would stop painting throughout the
        // application.
        return false;
    }

private:
    // Becomes null if the window is destroyed during the wait; no paint counts after that and the
    // wait runs to its bound.
    QPointer<QWidget> window_;
    bool painted_ = false;
};

// Resolves once `window` was painted and the frame handed to the server (the
// wait resumes from a later turn of the event loop than the paint), or after
// `bound` seconds.
QCoro::Task<> nextFrame(QPointer<QWidget> window, double bound) {
    // A missing or hidden window has no frame to wait for, so the wait ends at once instead of
    // using up the whole bound.
    if (!window || !window->isVisible()) co_return;
    FrameWatch watch(window);
    Scheduler& clock = Scheduler::current();
    // With a bound of 0.1 the loop looks about every millisecond for a tenth of a second. Only
    // paints after the watch was made count, so a window already painted and idle waits the full
    // bound.
    const double end = clock.now() + bound;
    while (!watch.painted() && clock.now() < end) co_await clock.sleep(0.001);
}

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// When the workspace reports nothing, the id and pid stay empty and the window stays 0, which the
// callbacks below read as "unknown".
CaptureCoordinator::FrontApplication front() {
    CaptureCoordinator::FrontApplication app;
    if (const auto info = platform::Workspace::frontmostApplication()) {
        app.appId = nonEmpty(info->appId);
        if (info->pid > 0) app.pid = info->pid;
        app.window = info->window;
    }
    return app;
}

QCoro::Task<CaptureCoordinator::PasteboardRead> readPasteboard(quint64 before) {
    const PasteboardText read = co_await waitForPasteboardText(before, PasteboardSnapshot{});
    co_return CaptureCoordinator::PasteboardRead{read.text, read.changed};
}

QCoro::Task<std::shared_ptr<void>> takeSnapshot() {
    PasteboardSnapshot taken = co_await PasteboardSnapshot::take();
    // A shared_ptr<void> made from a typed shared_ptr keeps the original deleter, so the snapshot
    // is destroyed properly although its type is hidden.
    auto snapshot = std::make_shared<PasteboardSnapshot>(std::move(taken));
    co_return std::shared_ptr<void>(std::move(snapshot));
}

QCoro::Task<std::optional<QString>> highlightedSelection(CaptureCoordinator::FrontApplication front) {
    auto& primary = platform::Clipboard::primary();
    // Ownership is checked before reading, so text still highlighted in some other application is
    // not mistaken for this one's selection.
    if (!front.window || !primary.ownedByProcessOf(quint32(front.window))) co_return std::nullopt;
    const QString text = co_await primary.readText();
    co_return nonEmpty(text);
}

// The user's hotkey keys must be up before we type anything, or the target
// sees our keys with their modifiers still held.
QCoro::Task<> waitForKeysReleased() { co_await platform::SyntheticKeys::waitForUserKeysUp(); }

// The application id is ignored: selectAll sends the A key and copy the C key, whatever is in
// front. False tells the caller that the chord was not sent.
QCoro::Task<bool> chord(CaptureCoordinator::Chord which, std::optional<QString>) {
    const bool sent = co_await postCommandChord(which == CaptureCoordinator::Chord::copy ? KeyCode::c : KeyCode::a);
    co_return sent;
}

// Taking the target by value keeps the WriteTarget alive across the co_await, even if the
// coordinator drops its own pointer meanwhile.
QCoro::Task<CaptureCoordinator::ReplaceOutcome> replace(QString text, std::shared_ptr<void> target,
                                                        std::optional<QString>) {
    ReplaceOutcome outcome;
    // The cast holds only because accessibilityRead() is what fills `target`; another type stored
    // there would need a change here.
    if (auto* t = static_cast<WriteTarget*>(target.get())) {
        outcome = co_await ReplaceWriter::replaceText(text, t->element, t->source, t->range, t->textAtCapture);
    } else {
        // Without an accessibility target, the writer gets an empty element and no source.
        outcome = co_await ReplaceWriter::replaceText(text, platform::AccessibilityElement(), std::nullopt);
    }
    switch (outcome) {
    case ReplaceOutcome::viaAccessibility: co_return CaptureCoordinator::ReplaceOutcome::viaAccessibility;
    case ReplaceOutcome::viaPaste: co_return CaptureCoordinator::ReplaceOutcome::viaPaste;
    case ReplaceOutcome::notEditable: co_return CaptureCoordinator::ReplaceOutcome::notEditable;
    case ReplaceOutcome::passwordField: co_return CaptureCoordinator::ReplaceOutcome::passwordField;
    case ReplaceOutcome::failed: break;
    }
    co_return CaptureCoordinator::ReplaceOutcome::failed;
}

}  // namespace

// The overlay and tip controllers are captured by reference, so both must outlive the returned
// environment and its copies.
CaptureCoordinator::Environment makeCaptureEnvironment(OverlayWindowController& overlay, TipWindowController& tip) {
    CaptureCoordinator::Environment env;
    env.hasSession = [] { return SessionBridge::shared().isSignedIn(); };
    env.isSessionKnown = [] { return AuthClient::shared().isSessionLoaded(); };
    env.waitForSessionKnown = []() -> QCoro::Task<> {
        // The keyring may first ask the user to unlock it: no bound.
        while (!AuthClient::shared().isSessionLoaded()) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    };
    env.isAccessibilityTrusted = [] { return isAccessibilityTrusted(); };
    env.showMainWindow = [] { WindowManager::shared().showMainWindow(); };
    env.orderOutMainWindow = [] { WindowManager::shared().orderOutMainWindow(); };
    env.frontmostApplication = &front;
    if (platform::waylandDesktop() == platform::WaylandDesktop::gnome) {
        // GNOME offers no other program the clipboard or the keyboard of a
        // native Wayland application; an XWayland one (an X window in front)
        // still takes synthetic keys, and XWayland bridges its clipboard.
        env.copyRoadReaches = [](const CaptureCoordinator::FrontApplication& app) { return app.window != 0; };
    }
    env.isOwnApp = [](const std::optional<QString>& id) { return isOwnApp(id); };
    env.isTerminal = [](const QString& id) { return isTerminalApp(id); };
    env.hasOwnCopyKey = [](const QString& id) { return hasOwnCopyKey(id); };
    env.isComposeApp = [](const QString& id) { return isComposeApp(id); };
    // Whether the last read found the application in front on the bus but no
    // focused element in it: only then is a second read worth waiting for.
    auto notes = std::make_shared<ReadNotes>();
    env.captureAccessibilitySelection = [notes](const CaptureCoordinator::FrontApplication& front) {
        // The window system is not asked again for what is in front.
        SourceApplication application;
        application.bundleId = front.appId;
        application.processId = front.pid;
        // Classified here because the coordinator passes only the id, pid and window.
        application.isTerminal = isTerminalApp(application.bundleId);
        auto selection = captureAccessibilitySelection(application, notes.get(), AttachmentReading::later);
        return accessibilityRead(std::move(selection), *notes);
    };
    env.rereadAccessibilitySelection = [notes]() -> QCoro::Task<std::optional<CaptureCoordinator::AccessibilityRead>> {
        // Skips the wait for the keys unless the first read reported a missing focus.
        if (!notes->noFocusedElement) co_return std::nullopt;
        // Cleared before waiting, so one first read leads to at most one second read.
        notes->noFocusedElement = false;
        // The second read gets its own notes. Captures of a lambda coroutine live in the closure,
        // not in the coroutine frame, so the code after the co_await uses locals only.
        ReadNotes found;
        auto selection = co_await captureAccessibilitySelectionOnceKeysAreUp(0.3, AttachmentReading::later, &found);
        co_return accessibilityRead(std::move(selection), found);
    };
    env.windowTitleContext = [](const std::optional<QString>& id) { return windowTitleContext(id); };
    env.browserTabURL = [](const QString& id, std::optional<qint64> pid) -> std::optional<QString> {
        if (!BrowserContext::isBrowser(id)) return std::nullopt;
        // A known pid ties the question to the captured process; otherwise the browser is asked
        // for by id alone.
        if (pid && *pid > 0) return BrowserContext::frontTabURL(id, *pid);
        return BrowserContext::frontTabURL(std::optional<QString>(id));
    };
    env.memoriesPreview = [] { return MemoriesStore::shared().composedPreviewForRequest(); };
    env.takeSnapshot = &takeSnapshot;
    env.restoreSnapshot = [](std::shared_ptr<void> snapshot, double delay) {
        // A null snapshot restores nothing. The cast back is valid because takeSnapshot() above
        // makes the pointer.
        if (snapshot) PasteboardSnapshot::restore(*std::static_pointer_cast<PasteboardSnapshot>(snapshot), delay);
    };
    env.settleRestores = &PasteboardSnapshot::settlePendingRestores;
    env.changeCount = [] { return pasteboardChangeCount(); };
    env.waitForKeysReleased = &waitForKeysReleased;
    env.postCommandChord = &chord;
    env.waitForPasteboardText = &readPasteboard;
    env.highlightedSelection = &highlightedSelection;
    env.showOverlay = [&overlay](OverlayViewModel* model, CaptureCoordinator::OverlayCallbacks cb) {
        overlay.showOverlay(model, std::move(cb.onAccept), std::move(cb.onCancel), std::move(cb.onImproveRequest),
                            std::move(cb.onImproveSubmit), std::move(cb.onRetry));
    };
    env.hideOverlay = [&overlay] { overlay.hideOverlay(); };
    env.waitForOverlayFrame = [&overlay] { return nextFrame(overlay.panel(), 0.1); };
    env.showTip = [&tip](const QString& icon, const QString& message) { tip.showTip(icon, message); };
    env.replaceText = &replace;
    env.activateSource = [](const CaptureCoordinator::FrontApplication& source) {
        // Window 0 means the source was unknown, so there is nothing to bring forward.
        if (!source.window) return;
        // Never one of our own windows (the main window hidden for the capture).
        if (const auto app = platform::Workspace::applicationForWindow(quint32(source.window));
            app && platform::Workspace::isOwnApp(*app))
            return;
        // The hotkey's press time goes with the request, since X11 window managers may refuse to
        // raise a window for a request that carries no recent user action.
        platform::Workspace::activate(quint32(source.window), platform::HotkeyGrabber::instance().lastPressTime());
    };
    // No handFocusBack: hiding the overlay after a cancel already gives the
    // keyboard back to the window that had it before the panel took it.
    env.beep = [] { QApplication::beep(); };
    env.improve = [](ImprovementClient::ImproveInput input) {
        // Marked when the call is made, before the request's task is created; refinements leave no
        // such mark.
        TimingProbe::shared().mark(QStringLiteral("request-sent"));
        return ImprovementClient::shared().improve(std::move(input));
    };
    env.refine = [](ImprovementClient::RefineInput input) { return ImprovementClient::shared().refine(std::move(input)); };
    return env;
}

}  // namespace corvane
