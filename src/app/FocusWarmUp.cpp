#include "app/FocusWarmUp.h"

#include <QCoreApplication>

#include "capture/AttachmentDetection.h"
#include "core/Log.h"
#include "overlay/OverlayWindowController.h"
#include "platform/AccessibilityFocusTracker.h"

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
    const platform::AccessibilityElement element = platform::AccessibilityFocusTracker::shared().lastReported();
    if (element.isNull() || element == lastReadied_) return;
    const auto pid = element.processId();
    if (!pid || *pid == QCoreApplication::applicationPid()) return;
    lastReadied_ = element;
    // Only a field the user can type in is worth the walk: focus passing
    // over buttons and lists costs the target nothing. The walk runs on the
    // walks' worker thread; only its readying of the target matters here.
    if (element.isEditable()) {
        element.prepareForReading();
        Attachments::startDetectingAttachments(element);
    }
    if (!overlay_.isWarmedUp()) {
        if (readyOnce_) readyOnce_();
        overlay_.warmUp();
        log().debug(QStringLiteral("Panel drawn ahead of the first press"));
    }
}

}  // namespace corvane
