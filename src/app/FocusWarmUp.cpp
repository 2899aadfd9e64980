#include "app/FocusWarmUp.h"

#include <QCoreApplication>

#include "capture/AttachmentDetection.h"
#include "core/Log.h"
#include "overlay/OverlayWindowController.h"
#include "platform/AccessibilityFocusTracker.h"
#include "platform/Workspace.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log instance("capture");
    return instance;
}

}  // namespace

FocusWarmUp::FocusWarmUp(OverlayWindowController& overlay, std::function<bool()> busy, std::function<void()> readyOnce,
                         QObject* parent)
    : QObject(parent), overlay_(overlay), busy_(std::move(busy)), readyOnce_(std::move(readyOnce)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &FocusWarmUp::run);
}

void FocusWarmUp::start() {
    if (started_) return;
    started_ = true;
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    connect(&tracker, &platform::AccessibilityFocusTracker::focusChanged, this, [this] { settle_.start(); });
}

void FocusWarmUp::run() {
    if (busy_ && busy_()) return;
    if (readyElement(platform::AccessibilityFocusTracker::shared().lastReported())) readyPanel();
}

void FocusWarmUp::readyAtLaunch() {
    if (launchStep_ != LaunchStep::notStarted) return;
    launchStep_ = LaunchStep::answerCache;
    QTimer::singleShot(0, this, &FocusWarmUp::nextLaunchStep);
}

void FocusWarmUp::nextLaunchStep() {
    // A press under way readies what it needs itself; what is left waits
    // for the next focus change.
    if (busy_ && busy_()) {
        log().debug(QStringLiteral("Readying after the launch left to the press under way"));
        launchStep_ = LaunchStep::done;
        return;
    }
    switch (launchStep_) {
    case LaunchStep::answerCache:
        if (!overlay_.isWarmedUp()) readyOnce();
        launchStep_ = LaunchStep::fieldInFront;
        break;
    case LaunchStep::fieldInFront: {
        auto& tracker = platform::AccessibilityFocusTracker::shared();
        if (tracker.isStarted()) {
            if (const auto front = platform::Workspace::frontmostApplication(); front && front->pid > 0)
                readyElement(tracker.focusedElement(front->pid));
        }
        launchStep_ = LaunchStep::panel;
        break;
    }
    case LaunchStep::panel:
        readyPanel();
        launchStep_ = LaunchStep::done;
        return;
    case LaunchStep::notStarted:
    case LaunchStep::done:
        return;
    }
    // One step per turn of the event loop: a key, a repaint or the session
    // in between is not held back by the rest.
    QTimer::singleShot(0, this, &FocusWarmUp::nextLaunchStep);
}

bool FocusWarmUp::readyElement(const platform::AccessibilityElement& element) {
    if (element.isNull() || element == lastReadied_) return false;
    const auto pid = element.processId();
    if (!pid || *pid == QCoreApplication::applicationPid()) return false;
    lastReadied_ = element;
    // Only a field the user can type in is worth the walk: focus passing
    // over buttons and lists costs the target nothing. The walk runs on the
    // walks' worker thread; only its readying of the target matters here.
    if (element.isEditable()) {
        element.prepareForReading();
        Attachments::startDetectingAttachments(element);
        log().debug(QStringLiteral("Focused field readied ahead of a press"));
    }
    return true;
}

void FocusWarmUp::readyPanel() {
    if (overlay_.isWarmedUp()) return;
    readyOnce();
    overlay_.warmUp();
    log().debug(QStringLiteral("Panel drawn ahead of the first press"));
}

void FocusWarmUp::readyOnce() {
    if (readiedOnce_) return;
    readiedOnce_ = true;
    if (readyOnce_) readyOnce_();
}

}  // namespace corvane
