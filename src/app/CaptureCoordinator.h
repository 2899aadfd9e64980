#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "capture/AttachmentReference.h"
#include "capture/ImprovementClient.h"
#include "capture/ImprovementError.h"
#include "core/Log.h"
#include "core/Task.h"
#include "overlay/OverlayViewModel.h"

namespace corvane {

// Runs one press of a global hotkey from start to finish: reads the selected
// text of the application in front (accessibility first, clipboard second),
// opens the overlay, runs the improvement behind its watchdog, serves the
// overlay's callbacks and writes an accepted text back into the source.
//
// Everything it does to the desktop goes through `Environment`, which the
// application fills with the real platform pieces.
class CaptureCoordinator : public QObject {
    Q_OBJECT
public:
    // The transform of the hotkey that started a capture.
    struct TransformInfo {
        QString id;
        QString name;
        QString instruction;
    };

    // The application in front when the hotkey was pressed.
    struct FrontApplication {
        std::optional<QString> appId;
        std::optional<qint64> pid;
        quint64 window = 0;  // its active window; 0 when unknown
    };

    // What a successful accessibility read gave. `target` is opaque to the
    // coordinator: the element and the source kind, handed back to the writer.
    struct AccessibilityRead {
        QString text;
        AttachmentList attachments;
        // When set, the attachments are read by calling it, after the panel
        // is on the screen (only the request needs them).
        std::function<AttachmentList()> readAttachments;
        // When set with `readAttachments`: resolves once it answers without
        // waiting (the reading runs elsewhere); the request then goes out as
        // soon as it does, without waiting for the panel's first frame.
        std::function<QCoro::Task<>()> attachmentsRead;
        std::optional<QString> sourceBundleId;
        QString sourceName;  // "selection" or "field-value"
        std::optional<qint64> pid;
        std::shared_ptr<void> target;
        // The focused field is a password field: no text, and nothing may be
        // copied from it either.
        bool passwordField = false;
        // The application in front is on the bus but did not answer: no
        // text, and no keys may be sent to what it focuses either.
        bool applicationSilent = false;
        // The field says it cannot be edited: the rewrite cannot go back.
        bool readOnly = false;
    };

    struct PasteboardRead {
        std::optional<QString> text;
        bool changed = false;
    };

    enum class Chord { selectAll, copy };
    enum class ReplaceOutcome { viaAccessibility, viaPaste, failed, notEditable, passwordField };

    struct OverlayCallbacks {
        std::function<void(const QString&)> onAccept;
        std::function<void()> onCancel;
        std::function<void()> onImproveRequest;
        std::function<void()> onImproveSubmit;
        std::function<void()> onRetry;
    };

    struct Environment {
        std::function<bool()> hasSession;
        // False while the keyring has not yet answered the launch load: until
        // then hasSession() cannot tell a signed-out user. Optional (always
        // known without it); waitForSessionKnown resolves once it is known.
        std::function<bool()> isSessionKnown;
        std::function<QCoro::Task<>()> waitForSessionKnown;
        std::function<bool()> isAccessibilityTrusted;
        std::function<void()> showMainWindow;
        std::function<void()> orderOutMainWindow;

        std::function<FrontApplication()> frontmostApplication;
        std::function<bool(const std::optional<QString>& appId)> isOwnApp;
        std::function<bool(const QString& appId)> isTerminal;
        // Applications whose copy key is not Ctrl+C (terminals, Emacs): read
        // from what is highlighted, never sent a copy or select-all chord.
        // Optional: without it only terminals are.
        std::function<bool(const QString& appId)> hasOwnCopyKey;
        std::function<bool(const QString& appId)> isComposeApp;

        // The read of the focused element of `front`, the application in
        // front as the coordinator has just found it.
        std::function<std::optional<AccessibilityRead>(const FrontApplication& front)> captureAccessibilitySelection;
        // The read again once the hotkey's keys are up, when the first read
        // found the application on the bus but no focused element in it
        // (toolkits that report no focus while the hotkey's key grab lasts).
        // Optional.
        std::function<QCoro::Task<std::optional<AccessibilityRead>>()> rereadAccessibilitySelection;
        std::function<std::optional<QString>(const std::optional<QString>& appId)> windowTitleContext;
        // The front tab's address for a browser that has a script; none
        // otherwise. Asked of the captured application's process when known.
        std::function<std::optional<QString>(const QString& appId, std::optional<qint64> pid)> browserTabURL;
        std::function<std::optional<QString>()> memoriesPreview;

        // False when neither synthetic keys nor the clipboard reach the
        // application in front (a native Wayland application on a desktop
        // that lets no other program copy from it): then only what
        // accessibility reads can be captured. Optional: without it the copy
        // road always runs.
        std::function<bool(const FrontApplication& front)> copyRoadReaches;

        // The clipboard: an opaque snapshot of every format.
        std::function<QCoro::Task<std::shared_ptr<void>>()> takeSnapshot;
        std::function<void(std::shared_ptr<void> snapshot, double delaySeconds)> restoreSnapshot;
        // Writes every restore still waiting, now. Optional.
        std::function<void()> settleRestores;
        std::function<quint64()> changeCount;
        // Resolves once the keys of the hotkey press are up (before synthetic keys).
        std::function<QCoro::Task<>()> waitForKeysReleased;
        // False when the chord could not be sent (no key carries it).
        std::function<QCoro::Task<bool>(Chord chord, std::optional<QString> appId)> postCommandChord;
        std::function<QCoro::Task<PasteboardRead>(quint64 changeCountBefore)> waitForPasteboardText;
        // What is highlighted in the application in front: the PRIMARY
        // selection when a window of that application's process owns it;
        // none otherwise.
        std::function<QCoro::Task<std::optional<QString>>(FrontApplication front)> highlightedSelection;

        // The overlay controller takes ownership of the model.
        std::function<void(OverlayViewModel* model, OverlayCallbacks callbacks)> showOverlay;
        std::function<void()> hideOverlay;
        // Resolves once the panel's next frame is on the screen (or after a
        // short bound). Optional: without it nothing waits for the frame.
        std::function<QCoro::Task<>()> waitForOverlayFrame;
        std::function<void(const QString& icon, const QString& message)> showTip;

        std::function<QCoro::Task<ReplaceOutcome>(QString text, std::shared_ptr<void> target,
                                                  std::optional<QString> appId)>
            replaceText;
        // Brings the source window back to the front (accept).
        std::function<void(const FrontApplication& source)> activateSource;
        // Gives the keyboard back to the source window (cancel).
        std::function<void(const FrontApplication& source)> handFocusBack;
        std::function<void()> beep;

        std::function<QCoro::Task<std::expected<ImprovementClient::ImproveOutput, ImprovementClient::Failure>>(
            ImprovementClient::ImproveInput)>
            improve;
        std::function<QCoro::Task<std::expected<ImprovementClient::RefineOutput, ImprovementClient::Failure>>(
            ImprovementClient::RefineInput)>
            refine;
    };

    static constexpr double defaultWatchdogDeadline = 32.0;

    explicit CaptureCoordinator(Environment environment, QObject* parent = nullptr);
    ~CaptureCoordinator() override;

    // One hotkey press (the main hotkey passes no transform).
    void handleHotkey(std::optional<TransformInfo> transform = std::nullopt);

    // Overlay callbacks.
    void beginRefineInput(OverlayViewModel* model);
    void submitRefine(OverlayViewModel* model);
    void retry(OverlayViewModel* model);
    // `shown`: the stage the panel was in, shown again if the text cannot
    // be written.
    void accept(const QString& text, std::optional<OverlayViewModel::ImproveStage> shown = std::nullopt);
    void cancel();

    // The app ends: whatever a capture or a write under way borrowed from
    // the clipboard is put back now, and the request in flight is dropped.
    void applicationWillTerminate();

    bool inFlight() const { return inFlight_; }
    double watchdogDeadline() const { return watchdogDeadline_; }
    void setWatchdogDeadline(double seconds) { watchdogDeadline_ = seconds; }
    const QString& lastCapturedText() const { return lastCapturedText_; }
    const std::optional<QString>& sourceBundleId() const { return sourceBundleId_; }

Q_SIGNALS:
    // Milestones of a capture, for timing runs: "captured", "overlay-shown",
    // "result-shown", "written".
    void milestone(const QString& name);

private:
    QCoro::Task<> capture();
    QCoro::Task<> pasteboardCapture();
    QCoro::Task<> highlightCapture(QString appId);
    void chordNotSent(std::shared_ptr<void> snapshot);
    static QCoro::Task<bool> selectAllAndCopy(std::shared_ptr<const Environment> env, std::optional<QString> appId);
    void beginImprovement(const QString& text, const AttachmentList& attachments,
                          std::function<AttachmentList()> readAttachments = {},
                          std::function<QCoro::Task<>()> attachmentsRead = {});
    static QCoro::Task<> improveWhenReady(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                          std::shared_ptr<const Environment> env, QString text,
                                          std::function<AttachmentList()> readAttachments,
                                          std::function<QCoro::Task<>()> attachmentsRead, CancelToken token);
    void showNoSelectionOverlay(const ImprovementError& error);
    // A capture's panel as Accept left it: the stage it showed and what the
    // capture knew, so that a text that was not written comes back in the
    // same panel, able to improve it further.
    struct AcceptedPanel {
        std::optional<OverlayViewModel::ImproveStage> stage;
        QString text;
        AttachmentList attachments;
        std::optional<TransformInfo> transform;
        std::optional<QString> sourceBundleId;
        std::optional<QString> windowTitle;
        FrontApplication source;
    };
    // The panel again, after a write-back that did not happen: the rewrite
    // in it to copy or improve, and the notice saying why.
    void showUnwrittenOverlay(const QString& text, const QString& notice, const AcceptedPanel& panel);
    // Shows `model` with every action of a capture's panel wired; Accept
    // only closes it when `acceptCloses`.
    void showImprovementOverlay(OverlayViewModel* model, bool acceptCloses);
    // Shows `model` with only Cancel wired.
    void showClosingOverlay(OverlayViewModel* model);
    // Whether a request's task starts on a later turn of the event loop (the
    // usual) or at once, up to its first wait.
    enum class StreamStart { queued, now };
    void runImprove(const QString& text, const AttachmentList& attachments, OverlayViewModel* model,
                    StreamStart start = StreamStart::queued);
    void startWatchdog(OverlayViewModel* model);
    void cancelStream();
    // Ends the request in flight, arms the watchdog for `model` and runs
    // `task` with a fresh cancel token.
    template <typename Input>
    void startStream(OverlayViewModel* model, Input input,
                     QCoro::Task<> (*task)(QPointer<CaptureCoordinator>, QPointer<OverlayViewModel>,
                                           std::shared_ptr<const Environment>, Input, CancelToken),
                     StreamStart start = StreamStart::queued) {
        cancelStream();
        startWatchdog(model);
        CancelToken token;
        streamTask_ = token;
        QPointer<CaptureCoordinator> self(this);
        QPointer<OverlayViewModel> weakModel(model);
        auto env = env_;
        auto work = [self, weakModel, env, input = std::move(input), token, task]() mutable {
            return task(self, weakModel, env, std::move(input), token);
        };
        if (start == StreamStart::now)
            startTaskNow(std::move(work));
        else
            startTask(std::move(work));
    }
    void reset();

    static QCoro::Task<> improveTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                     std::shared_ptr<const Environment> env, ImprovementClient::ImproveInput input,
                                     CancelToken token);
    static QCoro::Task<> refineTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                    std::shared_ptr<const Environment> env, ImprovementClient::RefineInput input,
                                    CancelToken token);
    static QCoro::Task<> watchdogTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                      double deadline, CancelToken token);
    static QCoro::Task<> writeBack(QPointer<CaptureCoordinator> self, std::shared_ptr<const Environment> env,
                                   QString text, std::shared_ptr<void> target, std::optional<QString> appId,
                                   std::shared_ptr<void> snapshot, AcceptedPanel panel);
    static void mapError(QPointer<CaptureCoordinator> self, const ImprovementClient::Failure& failure,
                         OverlayViewModel* model, bool refine);

    Log log_{"capture"};
    std::shared_ptr<const Environment> env_;
    bool inFlight_ = false;
    std::optional<CancelToken> streamTask_;
    std::optional<CancelToken> watchdogTask_;
    std::optional<CancelToken> attachmentTask_;
    double watchdogDeadline_ = defaultWatchdogDeadline;
    QString lastCapturedText_;
    AttachmentList lastAttachments_;
    std::shared_ptr<void> capturedElement_;
    std::optional<QString> capturedSource_;
    bool capturedReadOnly_ = false;
    std::shared_ptr<void> captureSnapshot_;
    // The clipboard as it was before a capture that has not shown its panel
    // yet, or before a write that has not finished yet.
    std::shared_ptr<void> unsettledSnapshot_;
    std::optional<QString> sourceBundleId_;
    std::optional<QString> sourceWindowTitle_;
    std::optional<TransformInfo> activeTransform_;
    FrontApplication source_;
};

}  // namespace corvane
