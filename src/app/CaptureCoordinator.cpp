#include "app/CaptureCoordinator.h"

#include <algorithm>

#include "account/ModelTier.h"
#include "design/BrandFont.h"
#include "core/AppBus.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"

namespace corvane {
namespace {

using Stage = OverlayViewModel::ImproveStage;
using Case = OverlayViewModel::ImproveStage::Case;

constexpr const char* promptEngineerTransformId = "builtin.prompt-engineer";
constexpr const char* smartContextKey = "Corvane.smartContextEnabled";

QString passwordTip() { return QStringLiteral("Quillory never reads password fields"); }
// One line in the pill; the README says which applications can be read there.
QString unreadableTip() { return QStringLiteral("Quillory can't read this app on this desktop"); }
QString readOnlyNotice() { return QStringLiteral("This field can't be edited · Copy the text from here · Esc to close"); }
QString passwordNotice() { return QStringLiteral("Password fields are never written · Copy the text from here · Esc to close"); }
QString unwrittenNotice() { return QStringLiteral("The text could not be written there · Copy it from here · Esc to close"); }

// The panel's title names the transform a hotkey ran, unless it is the
// plain improvement.
std::optional<QString> transformNameOf(const std::optional<CaptureCoordinator::TransformInfo>& transform) {
    if (transform && transform->id != QLatin1String(promptEngineerTransformId)) return transform->name;
    return std::nullopt;
}

// The stage a panel showed at Accept, again, holding `text` (the rewrite as
// accepted, edits and all).
Stage stageShowing(const std::optional<Stage>& shown, const QString& text) {
    if (shown) {
        if (const auto* refined = shown->asRefined()) return Stage::refined(text, refined->explanation);
        if (const auto* ready = shown->asReady()) {
            ImprovementResult result = ready->result;
            result.improvedPrompt = text;
            return Stage::ready(std::move(result), ready->cached);
        }
    }
    ImprovementResult result;
    result.improvedPrompt = text;
    return Stage::ready(std::move(result), false);
}

}  // namespace

CaptureCoordinator::CaptureCoordinator(Environment environment, QObject* parent)
    : QObject(parent), env_(std::make_shared<const Environment>(std::move(environment))) {}

CaptureCoordinator::~CaptureCoordinator() {
    if (streamTask_) streamTask_->cancel();
    if (watchdogTask_) watchdogTask_->cancel();
}

// --- From hotkey press to overlay -------------------------------------------

void CaptureCoordinator::handleHotkey(std::optional<TransformInfo> transform) {
    if (inFlight_) {
        log_.debug(QStringLiteral("Capture already in flight; ignoring re-entry"));
        return;
    }
    activeTransform_ = std::move(transform);
    // Whatever comes next shows a window (the panel, the tip or the main
    // window): on the first press its faces load while the selection is read.
    registerAppFontsAhead();

    if (env_->isSessionKnown && !env_->isSessionKnown()) {
        // A press during the launch: held until the keyring has said who is
        // signed in, then handled as if it came then.
        log_.info(QStringLiteral("Session still loading; holding the press"));
        inFlight_ = true;
        QPointer<CaptureCoordinator> self(this);
        auto env = env_;
        auto held = activeTransform_;
        startTask(this, [self, env, held]() -> QCoro::Task<> {
            auto waiting = env->waitForSessionKnown();
            co_await std::move(waiting);
            if (!self) co_return;
            self->inFlight_ = false;
            self->handleHotkey(held);
        });
        return;
    }
    if (!env_->hasSession()) {
        log_.info(QStringLiteral("Not signed in; opening main window for sign-in"));
        env_->showMainWindow();
        return;
    }
    if (!env_->isAccessibilityTrusted()) {
        log_.info(QStringLiteral("Accessibility not granted (trust=false); showing permission prompt"));
        showNoSelectionOverlay(ImprovementError::accessibilityDenied());
        return;
    }
    inFlight_ = true;
    QPointer<CaptureCoordinator> self(this);
    startTask(this, [self]() -> QCoro::Task<> {
        if (self) co_await self->capture();
    });
}

QCoro::Task<> CaptureCoordinator::capture() {
    QPointer<CaptureCoordinator> self(this);
    auto env = env_;

    // Our own window in front: get it out of the way first.
    const FrontApplication front = env->frontmostApplication();
    source_ = front;
    if (env->isOwnApp(front.appId)) {
        log_.info(QStringLiteral("Quillory is frontmost; hiding main window for capture"));
        env->orderOutMainWindow();
        co_await Scheduler::current().sleep(0.08);
        if (!self) co_return;
        // Our own selection is never captured, and with our window hidden the
        // window manager has handed the focus to the window behind: neither
        // a read nor a copy chord may reach it.
        log_.info(QStringLiteral("Clipboard fallback did not copy new text; showing no-selection overlay"));
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        co_return;
    }

    auto read = env->captureAccessibilitySelection(front);
    if (!read && env->rereadAccessibilitySelection) {
        read = co_await env->rereadAccessibilitySelection();
        if (!self) co_return;
    }
    if (read && read->passwordField) {
        // Neither read nor copied: the copy road would send it a copy chord.
        log_.info(QStringLiteral("Password field focused; nothing read"));
        env->showTip(QStringLiteral("lock"), passwordTip());
        reset();
        co_return;
    }
    if (read && read->applicationSilent) {
        // Its focus is unknown and may be a password field: no copy chord.
        log_.info(QStringLiteral("Application in front did not answer on the accessibility bus; no keys sent"));
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        co_return;
    }
    if (read && !env->isOwnApp(read->sourceBundleId)) {
        log_.info(QStringLiteral("AX capture from %1 (%2 chars, source=%3)")
                      .arg(read->sourceBundleId.value_or(QStringLiteral("unknown")))
                      .arg(read->text.size())
                      .arg(read->sourceName));
        capturedElement_ = read->target;
        capturedSource_ = read->sourceName;
        capturedReadOnly_ = read->readOnly;
        captureSnapshot_.reset();
        sourceBundleId_ = read->sourceBundleId;
        if (read->pid) source_.pid = read->pid;
        sourceWindowTitle_ = env->windowTitleContext(sourceBundleId_);
        Q_EMIT milestone(QStringLiteral("captured"));
        beginImprovement(read->text, read->attachments, read->readAttachments, read->attachmentsRead);
        co_return;
    }
    if (env->copyRoadReaches && !env->copyRoadReaches(front)) {
        if (front.pid) {
            // On the bus, but nothing selected in what has the focus.
            log_.info(QStringLiteral("No accessible selection and no copy road; showing no-selection overlay"));
            showNoSelectionOverlay(ImprovementError::noTextSelected());
        } else {
            log_.info(QStringLiteral("Application in front is not on the accessibility bus and cannot be copied from"));
            env->showTip(QStringLiteral("accessibility"), unreadableTip());
            reset();
        }
        co_return;
    }
    co_await pasteboardCapture();
}

QCoro::Task<bool> CaptureCoordinator::selectAllAndCopy(std::shared_ptr<const Environment> env,
                                                        std::optional<QString> appId) {
    const bool selected = co_await env->postCommandChord(Chord::selectAll, appId);
    if (!selected) co_return false;
    co_await Scheduler::current().sleep(0.08);
    const bool copied = co_await env->postCommandChord(Chord::copy, appId);
    co_return copied;
}

QCoro::Task<> CaptureCoordinator::pasteboardCapture() {
    QPointer<CaptureCoordinator> self(this);
    auto env = env_;
    auto& clock = Scheduler::current();

    const std::optional<QString> frontId = env->frontmostApplication().appId;
    if (frontId && (env->isTerminal(*frontId) || (env->hasOwnCopyKey && env->hasOwnCopyKey(*frontId)))) {
        co_await highlightCapture(*frontId);
        co_return;
    }
    std::shared_ptr<void> snapshot;
    quint64 before = 0;
    PasteboardRead read;
    bool sent = false;

    if (frontId && env->isComposeApp(*frontId)) {
        log_.info(QStringLiteral("Compose app (%1) \u2014 using select-all copy capture directly").arg(*frontId));
        co_await clock.sleep(0.1);
        if (!self) co_return;
        snapshot = co_await env->takeSnapshot();
        if (!self) co_return;
        unsettledSnapshot_ = snapshot;
        before = env->changeCount();
        co_await env->waitForKeysReleased();
        sent = co_await selectAllAndCopy(env, frontId);
        if (sent) read = co_await env->waitForPasteboardText(before);
    } else {
        snapshot = co_await env->takeSnapshot();
        if (!self) co_return;
        unsettledSnapshot_ = snapshot;
        before = env->changeCount();
        co_await clock.sleep(0.1);
        co_await env->waitForKeysReleased();
        sent = co_await env->postCommandChord(Chord::copy, frontId);
        if (sent) read = co_await env->waitForPasteboardText(before);
    }
    if (!self) co_return;
    unsettledSnapshot_.reset();
    if (!sent) {
        chordNotSent(snapshot);
        co_return;
    }

    bool copied = read.changed;
    if (!copied) {
        if (!env->isOwnApp(frontId)) {
            log_.info(QStringLiteral("No explicit selection; trying select-all copy fallback"));
            before = env->changeCount();
            unsettledSnapshot_ = snapshot;
            sent = co_await selectAllAndCopy(env, frontId);
            if (!self) co_return;
            if (!sent) {
                unsettledSnapshot_.reset();
                chordNotSent(snapshot);
                co_return;
            }
            read = co_await env->waitForPasteboardText(before);
            if (!self) co_return;
            unsettledSnapshot_.reset();
            copied = read.changed;
        }
    }

    if (!copied) {
        log_.info(QStringLiteral("Clipboard fallback did not copy new text; showing no-selection overlay"));
        env->restoreSnapshot(snapshot, 0.2);
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        co_return;
    }
    if (!read.text || read.text->isEmpty()) {
        log_.info(QStringLiteral("No selection found; showing no-selection overlay"));
        env->restoreSnapshot(snapshot, 0.2);
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        co_return;
    }
    log_.info(QStringLiteral("Clipboard fallback capture (%1 chars)").arg(read.text->size()));
    capturedElement_.reset();
    capturedSource_.reset();
    captureSnapshot_ = snapshot;
    sourceBundleId_ = env->frontmostApplication().appId;
    sourceWindowTitle_ = env->windowTitleContext(sourceBundleId_);
    Q_EMIT milestone(QStringLiteral("captured"));
    beginImprovement(*read.text, {});
}

// The copy (or select-all) chord could not be pressed: the keyboard layout
// has no key for it. Said so, rather than reading an unchanged clipboard as
// "nothing selected".
void CaptureCoordinator::chordNotSent(std::shared_ptr<void> snapshot) {
    log_.error(QStringLiteral("Copy chord could not be sent (no key on the keyboard layout); capture stopped"));
    env_->restoreSnapshot(snapshot, 0.2);
    env_->showTip(QStringLiteral("keyboard"), QStringLiteral("Quillory could not press Ctrl+C with this keyboard layout"));
    reset();
}

// A terminal, or an editor whose copy key is not Ctrl+C, is never sent a copy
// chord (a terminal may read one as an interrupt, Emacs as a prefix that eats
// the user's next key): the text highlighted in it is already its PRIMARY
// selection, and the clipboard stays untouched.
QCoro::Task<> CaptureCoordinator::highlightCapture(QString appId) {
    QPointer<CaptureCoordinator> self(this);
    auto env = env_;
    const FrontApplication front = env->frontmostApplication();
    std::optional<QString> text;
    if (env->highlightedSelection) text = co_await env->highlightedSelection(front);
    if (!self) co_return;
    const bool terminal = env->isTerminal(appId);
    if ((!text || text->isEmpty()) && terminal) {
        log_.info(QStringLiteral("No selection in terminal (%1); showing tip pill").arg(appId));
        env_->showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text in the terminal first, then try again"));
        reset();
        co_return;
    }
    if (!text || text->isEmpty()) {
        log_.info(QStringLiteral("Nothing highlighted in %1; showing no-selection overlay").arg(appId));
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        co_return;
    }
    log_.info(QStringLiteral("%1 selection capture (%2 chars)")
                  .arg(terminal ? QStringLiteral("Terminal") : QStringLiteral("Highlighted"))
                  .arg(text->size()));
    capturedElement_.reset();
    capturedSource_.reset();
    captureSnapshot_.reset();
    sourceBundleId_ = appId;
    sourceWindowTitle_ = env_->windowTitleContext(sourceBundleId_);
    Q_EMIT milestone(QStringLiteral("captured"));
    beginImprovement(*text, {});
}

void CaptureCoordinator::showNoSelectionOverlay(const ImprovementError& error) {
    auto* model = new OverlayViewModel(QString());
    model->setImproveStage(Stage::failed(error));
    showClosingOverlay(model);
}

void CaptureCoordinator::showUnwrittenOverlay(const QString& text, const QString& notice, const AcceptedPanel& panel) {
    inFlight_ = true;
    // The capture behind the panel, as it was: improving the rewrite further
    // asks about the text the user selected.
    lastCapturedText_ = panel.text;
    lastAttachments_ = panel.attachments;
    activeTransform_ = panel.transform;
    sourceBundleId_ = panel.sourceBundleId;
    sourceWindowTitle_ = panel.windowTitle;
    source_ = panel.source;
    auto* model = new OverlayViewModel(panel.text);
    model->setTransformName(transformNameOf(activeTransform_));
    model->setImproveStage(stageShowing(panel.stage, text));
    // Already ready when the panel takes it: its editor starts from this.
    model->setEditedImprovedPrompt(text);
    model->setNotice(notice);
    // Writing once more would only fail again: accepting closes the panel.
    showImprovementOverlay(model, true);
}

void CaptureCoordinator::showClosingOverlay(OverlayViewModel* model) {
    QPointer<CaptureCoordinator> self(this);
    OverlayCallbacks callbacks;
    callbacks.onCancel = [self] {
        if (self) self->cancel();
    };
    callbacks.onAccept = [](const QString&) {};
    callbacks.onImproveRequest = [] {};
    callbacks.onImproveSubmit = [] {};
    callbacks.onRetry = [] {};
    env_->showOverlay(model, std::move(callbacks));
    Q_EMIT milestone(QStringLiteral("overlay-shown"));
}

void CaptureCoordinator::showImprovementOverlay(OverlayViewModel* model, bool acceptCloses) {
    QPointer<CaptureCoordinator> self(this);
    QPointer<OverlayViewModel> weakModel(model);
    OverlayCallbacks callbacks;
    if (acceptCloses) {
        callbacks.onAccept = [self](const QString&) {
            if (self) self->cancel();
        };
    } else {
        callbacks.onAccept = [self, weakModel](const QString& accepted) {
            if (!self) return;
            self->accept(accepted, weakModel ? std::optional<Stage>(weakModel->improveStage()) : std::nullopt);
        };
    }
    callbacks.onCancel = [self] {
        if (self) self->cancel();
    };
    callbacks.onImproveRequest = [self, weakModel] {
        if (self && weakModel) self->beginRefineInput(weakModel);
    };
    callbacks.onImproveSubmit = [self, weakModel] {
        if (self && weakModel) self->submitRefine(weakModel);
    };
    callbacks.onRetry = [self, weakModel] {
        if (self && weakModel) self->retry(weakModel);
    };
    env_->showOverlay(model, std::move(callbacks));
    Q_EMIT milestone(QStringLiteral("overlay-shown"));
}

void CaptureCoordinator::beginImprovement(const QString& text, const AttachmentList& attachments,
                                          std::function<AttachmentList()> readAttachments,
                                          std::function<QCoro::Task<>()> attachmentsRead) {
    // Object replacement characters stand for embedded objects, not text.
    if (QString(text).remove(QChar(0xFFFC)).trimmed().isEmpty()) {
        log_.info(QStringLiteral("Captured text is empty/whitespace; showing no-selection overlay"));
        showNoSelectionOverlay(ImprovementError::noTextSelected());
        return;
    }
    lastCapturedText_ = text;
    lastAttachments_ = attachments;

    auto* model = new OverlayViewModel(text);
    model->setTransformName(transformNameOf(activeTransform_));
    model->setImproveStage(Stage::loading(OverlayViewModel::LoadingKind::improving));

    QPointer<CaptureCoordinator> self(this);
    QPointer<OverlayViewModel> weakModel(model);
    showImprovementOverlay(model, false);
    if (!weakModel) return;
    if (!readAttachments) {
        runImprove(text, attachments, weakModel);
        return;
    }
    // The panel goes up first; the walk for attachments, which only the
    // request needs, follows its first frame. A walk that ran on another
    // thread while the panel went up is usually done by now: then the request
    // goes out at once, ahead of the panel's first paint.
    CancelToken token;
    attachmentTask_ = token;
    auto env = env_;
    const bool walkedElsewhere = bool(attachmentsRead);
    auto work = [self, weakModel, env, text, readAttachments = std::move(readAttachments),
                 attachmentsRead = std::move(attachmentsRead), token]() mutable {
        return improveWhenReady(self, weakModel, env, text, std::move(readAttachments), std::move(attachmentsRead),
                                token);
    };
    if (walkedElsewhere)
        startTaskNow(std::move(work));
    else
        startTask(std::move(work));
}

QCoro::Task<> CaptureCoordinator::improveWhenReady(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                                   std::shared_ptr<const Environment> env, QString text,
                                                   std::function<AttachmentList()> readAttachments,
                                                   std::function<QCoro::Task<>()> attachmentsRead, CancelToken token) {
    if (attachmentsRead)
        co_await attachmentsRead();
    else if (env->waitForOverlayFrame)
        co_await env->waitForOverlayFrame();
    // Cancelled, or another capture took the panel, in the meantime.
    if (!self || !model || token.isCancelled()) co_return;
    self->attachmentTask_.reset();
    self->lastAttachments_ = readAttachments();
    if (!self || !model || token.isCancelled()) co_return;
    self->runImprove(text, self->lastAttachments_, model, attachmentsRead ? StreamStart::now : StreamStart::queued);
}

// --- Improve run, refinement, retry, accept and cancel ------------------------

void CaptureCoordinator::runImprove(const QString& text, const AttachmentList& attachments, OverlayViewModel* model,
                                    StreamStart start) {
    const bool smartContext = UserDefaults::standard().boolValue(QString::fromLatin1(smartContextKey), false);
    std::optional<QString> url;
    // The captured application's process: by a retry, the window in front is
    // our own panel.
    if (smartContext && sourceBundleId_ && env_->browserTabURL) url = env_->browserTabURL(*sourceBundleId_, source_.pid);

    ImprovementClient::ImproveInput input;
    input.text = text;
    input.attachments = attachments;
    input.sourceBundleId = sourceBundleId_;
    input.sourceURL = url;
    input.windowTitle = sourceWindowTitle_;
    if (activeTransform_ && !activeTransform_->instruction.isEmpty()) {
        input.transformInstruction = activeTransform_->instruction;
    } else if (env_->memoriesPreview) {
        input.customInstructions = env_->memoriesPreview();
    }

    startStream(model, std::move(input), &CaptureCoordinator::improveTask, start);
}

QCoro::Task<> CaptureCoordinator::improveTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                              std::shared_ptr<const Environment> env,
                                              ImprovementClient::ImproveInput input, CancelToken token) {
    input.modelTier = ModelTier::load();
    input.cancel = token;
    auto result = co_await env->improve(std::move(input));
    if (result) {
        if (token.isCancelled()) co_return;
        if (self)
            self->log_.info(QStringLiteral("improve done intent=%1 cached=%2")
                                .arg(result->result.intent)
                                .arg(result->cached ? 1 : 0));
        if (self) Q_EMIT self->milestone(QStringLiteral("result-received"));
        if (model) {
            model->setImproveStage(Stage::ready(result->result, result->cached));
            if (self) Q_EMIT self->milestone(QStringLiteral("result-shown"));
            AppBus::instance().postRewriteCompleted();
        }
        co_return;
    }
    if (token.isCancelled()) {
        // Its late error must not overwrite the stage of the request or
        // watchdog that replaced it.
        if (self) self->log_.info(QStringLiteral("improve cancelled"));
        co_return;
    }
    mapError(self, result.error(), model, false);
}

void CaptureCoordinator::mapError(QPointer<CaptureCoordinator> self, const ImprovementClient::Failure& failure,
                                  OverlayViewModel* model, bool refine) {
    // Lines are written only while the coordinator exists; the stage follows
    // the error while the model exists.
    if (const auto* e = std::get_if<ImprovementError>(&failure)) {
        if (self) self->log_.error((refine ? QStringLiteral("refine submit failed: %1") : QStringLiteral("improve failed: %1"))
                       .arg(e->debugName()));
        if (!model) return;
        if (e->kind() == ImprovementError::Kind::rateLimited)
            model->setImproveStage(Stage::rateLimited(e->message().value_or(QString()), e->retryAfter()));
        else
            model->setImproveStage(Stage::failed(*e));
        return;
    }
    const auto& transport = std::get<TransportError>(failure);
    if (transport.isCancelled()) {
        if (self) self->log_.info(refine ? QStringLiteral("refine submit cancelled") : QStringLiteral("improve cancelled"));
        return;
    }
    if (self) self->log_.error((refine ? QStringLiteral("refine submit unknown: %1") : QStringLiteral("improve unknown error: %1"))
                   .arg(transport.description()));
    if (model) model->setImproveStage(Stage::failed(ImprovementError::server(-1)));
}

void CaptureCoordinator::startWatchdog(OverlayViewModel* model) {
    if (watchdogTask_) watchdogTask_->cancel();
    CancelToken token;
    watchdogTask_ = token;
    QPointer<CaptureCoordinator> self(this);
    QPointer<OverlayViewModel> weakModel(model);
    const double deadline = watchdogDeadline_;
    startTask([self, weakModel, deadline, token] { return watchdogTask(self, weakModel, deadline, token); });
}

QCoro::Task<> CaptureCoordinator::watchdogTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                               double deadline, CancelToken token) {
    // Slept in short steps against the clock that keeps counting while the
    // machine sleeps, so a suspend does not stretch the deadline.
    const double end = Scheduler::current().now() + deadline;
    while (!token.isCancelled()) {
        const double remaining = end - Scheduler::current().now();
        if (remaining <= 0) break;
        co_await Scheduler::current().sleep(std::min(remaining, 1.0), token);
    }
    if (token.isCancelled()) co_return;
    if (!model || !model->improveStage().is(Case::loading)) co_return;
    if (self) self->log_.error(QStringLiteral("loading watchdog fired \u2014 forcing .failed(.timeout)"));
    model->setImproveStage(Stage::failed(ImprovementError::timeout()));
    if (self) self->cancelStream();
}

void CaptureCoordinator::cancelStream() {
    if (streamTask_) streamTask_->cancel();
    streamTask_.reset();
}

void CaptureCoordinator::beginRefineInput(OverlayViewModel* model) {
    if (!model) return;
    const auto* ready = model->improveStage().asReady();
    if (!ready) return;
    model->setLastReady(OverlayViewModel::ReadyPair{ready->result, ready->cached});
    model->setImproveInstruction(QString());
    model->setImproveStage(Stage::refining());
    log_.info(QStringLiteral("Improve pressed; asking what to change"));
}

void CaptureCoordinator::submitRefine(OverlayViewModel* model) {
    if (!model || !model->improveStage().is(Case::refining)) return;
    const QString original = lastCapturedText_;
    const QString improved = model->editedImprovedPrompt();
    const QString instruction = model->improveInstruction().trimmed();
    if (instruction.isEmpty()) {
        log_.debug(QStringLiteral("refine submit ignored \u2014 instruction empty"));
        return;
    }
    ImprovementClient::RefineInput input;
    input.original = original;
    if (!improved.isEmpty()) input.improved = improved;
    input.instructions = instruction;
    startStream(model, std::move(input), &CaptureCoordinator::refineTask);
}

QCoro::Task<> CaptureCoordinator::refineTask(QPointer<CaptureCoordinator> self, QPointer<OverlayViewModel> model,
                                             std::shared_ptr<const Environment> env,
                                             ImprovementClient::RefineInput input, CancelToken token) {
    if (model) model->setImproveStage(Stage::loading(OverlayViewModel::LoadingKind::submittingRefine));
    input.modelTier = ModelTier::load();
    input.cancel = token;
    input.attachments = self ? self->lastAttachments_ : AttachmentList{};
    auto result = co_await env->refine(std::move(input));
    if (result) {
        if (token.isCancelled()) co_return;
        if (self) Q_EMIT self->milestone(QStringLiteral("result-received"));
        if (model) model->setImproveStage(Stage::refined(result->prompt, result->explanation));
        AppBus::instance().postRewriteCompleted();
        if (self) {
            self->log_.info(QStringLiteral("refine submit done (%1 chars)").arg(result->prompt.size()));
            Q_EMIT self->milestone(QStringLiteral("result-shown"));
        }
        co_return;
    }
    if (token.isCancelled()) {
        if (self) self->log_.info(QStringLiteral("refine submit cancelled"));
        co_return;
    }
    mapError(self, result.error(), model, true);
}

void CaptureCoordinator::retry(OverlayViewModel* model) {
    if (!model || lastCapturedText_.isEmpty()) return;
    log_.info(QStringLiteral("Retry pressed \u2014 re-running improve (%1 chars)").arg(lastCapturedText_.size()));
    model->setImproveStage(Stage::loading(OverlayViewModel::LoadingKind::improving));
    runImprove(lastCapturedText_, lastAttachments_, model);
}

void CaptureCoordinator::accept(const QString& text, std::optional<Stage> shown) {
    log_.info(QStringLiteral("Accept pressed (%1 chars)").arg(text.size()));
    AcceptedPanel panel{std::move(shown), lastCapturedText_, lastAttachments_, activeTransform_,
                        sourceBundleId_,  sourceWindowTitle_, source_};
    if (capturedReadOnly_) {
        // Nothing can go back into that field: the panel stays with the
        // rewrite in it, and says why.
        log_.info(QStringLiteral("The source field cannot be edited; the rewrite stays in the panel"));
        cancelStream();
        if (watchdogTask_) watchdogTask_->cancel();
        watchdogTask_.reset();
        env_->beep();
        showUnwrittenOverlay(text, readOnlyNotice(), panel);
        return;
    }
    cancelStream();
    auto element = capturedElement_;
    auto snapshot = captureSnapshot_;
    const auto bundle = sourceBundleId_;
    FrontApplication source = source_;
    if (bundle) source.appId = bundle;
    env_->hideOverlay();
    env_->activateSource(source);

    QPointer<CaptureCoordinator> self(this);
    auto env = env_;
    Scheduler::current().schedule(0.08, nullptr, [self, env, text, element, bundle, snapshot, panel] {
        startTask([self, env, text, element, bundle, snapshot, panel] {
            return writeBack(self, env, text, element, bundle, snapshot, panel);
        });
    });
    reset();
    unsettledSnapshot_ = snapshot;
}

QCoro::Task<> CaptureCoordinator::writeBack(QPointer<CaptureCoordinator> self, std::shared_ptr<const Environment> env,
                                            QString text, std::shared_ptr<void> target, std::optional<QString> appId,
                                            std::shared_ptr<void> snapshot, AcceptedPanel panel) {
    const ReplaceOutcome outcome = co_await env->replaceText(text, target, appId);
    if (self && self->unsettledSnapshot_ == snapshot) self->unsettledSnapshot_.reset();
    if (snapshot) env->restoreSnapshot(snapshot, 0.35);
    if (outcome != ReplaceOutcome::viaAccessibility && outcome != ReplaceOutcome::viaPaste) {
        // Not written: the rewrite is not lost, it comes back to be copied.
        env->beep();
        // (Unless a new capture has the panel meanwhile.)
        if (self && !self->inFlight_) {
            const QString notice = outcome == ReplaceOutcome::notEditable     ? readOnlyNotice()
                                   : outcome == ReplaceOutcome::passwordField ? passwordNotice()
                                                                              : unwrittenNotice();
            self->log_.info(QStringLiteral("Write-back did not happen; showing the rewrite again"));
            self->showUnwrittenOverlay(text, notice, panel);
        }
    }
    if (self) Q_EMIT self->milestone(QStringLiteral("written"));
}

void CaptureCoordinator::cancel() {
    log_.info(QStringLiteral("Cancel/Esc pressed"));
    cancelStream();
    env_->hideOverlay();
    if (env_->handFocusBack) env_->handFocusBack(source_);
    if (captureSnapshot_) env_->restoreSnapshot(captureSnapshot_, 0.2);
    reset();
}

void CaptureCoordinator::applicationWillTerminate() {
    cancelStream();
    const std::shared_ptr<void> snapshot = captureSnapshot_ ? captureSnapshot_ : unsettledSnapshot_;
    unsettledSnapshot_.reset();
    if (snapshot) {
        log_.info(QStringLiteral("Quitting during a capture; restoring the clipboard"));
        env_->restoreSnapshot(snapshot, 0.0);
    }
    if (env_->settleRestores) env_->settleRestores();
    reset();
}

void CaptureCoordinator::reset() {
    if (attachmentTask_) attachmentTask_->cancel();
    attachmentTask_.reset();
    if (watchdogTask_) watchdogTask_->cancel();
    watchdogTask_.reset();
    capturedElement_.reset();
    capturedSource_.reset();
    capturedReadOnly_ = false;
    captureSnapshot_.reset();
    sourceBundleId_.reset();
    sourceWindowTitle_.reset();
    activeTransform_.reset();
    lastCapturedText_.clear();
    lastAttachments_.clear();
    source_ = {};
    inFlight_ = false;
}

}  // namespace corvane
