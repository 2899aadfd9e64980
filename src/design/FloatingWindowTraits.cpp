#include "design/FloatingWindowTraits.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <cmath>

#include "platform/Compositor.h"
#include "platform/WindowHints.h"
#include "platform/WindowShape.h"

namespace corvane {
namespace {
bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
}  // namespace

FloatingWindowTraits::FloatingWindowTraits(QWidget* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

FloatingWindowTraits* FloatingWindowTraits::attach(QWidget* window) {
    if (auto* existing = window->findChild<FloatingWindowTraits*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new FloatingWindowTraits(window);
}

void FloatingWindowTraits::setOnAllDesktops(bool on) {
    allDesktops_ = on;
    if (on && onX11() && window_->isVisible()) platform::WindowHints::setOnAllDesktops(quint32(window_->winId()), true);
}

void FloatingWindowTraits::setVisibleArea(std::function<QPainterPath()> area) {
    area_ = std::move(area);
    updateShape();
}

bool FloatingWindowTraits::shapesWindows() { return onX11() && !platform::compositingManagerRunning(); }

QRegion FloatingWindowTraits::deviceRegion(const QPainterPath& path, qreal devicePixelRatio) {
    const QPainterPath scaled = QTransform::fromScale(devicePixelRatio, devicePixelRatio).map(path);
    QRegion region;
    for (const QPolygonF& polygon : scaled.toFillPolygons()) region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    // The shape keeps only pixels the area covers fully: the antialiased edge
    // pixels are partly transparent and, with nothing to blend them, show as
    // a dark seam.
    return region & region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1) & region.translated(0, -1);
}

QRegion FloatingWindowTraits::movedDeviceRegion(const QPainterPath& path, qreal devicePixelRatio) {
    const QPointF corner = path.boundingRect().topLeft() * devicePixelRatio;
    const QPoint shift(int(std::floor(corner.x())), int(std::floor(corner.y())));
    // Only a shift by whole device pixels keeps the same pixels covered.
    if (QPointF(shift) != corner || shift.x() < 0 || shift.y() < 0) return deviceRegion(path, devicePixelRatio);
    const QPainterPath atOrigin = path.translated(-corner / devicePixelRatio);
    if (devicePixelRatio != cachedRatio_ || atOrigin != cachedArea_) {
        cachedArea_ = atOrigin;
        cachedRatio_ = devicePixelRatio;
        cachedRegion_ = deviceRegion(atOrigin, devicePixelRatio);
    }
    return cachedRegion_.translated(shift);
}

void FloatingWindowTraits::updateShape() {
    if (!area_ || !onX11() || !window_->testAttribute(Qt::WA_WState_Created)) return;
    const quint32 id = quint32(window_->winId());
    if (shapesWindows()) {
        const QRegion region = movedDeviceRegion(area_(), window_->devicePixelRatioF());
        if (shaped_ && id == appliedTo_ && region == applied_) return;
        shaped_ = platform::WindowShape::setBoundingRegion(id, region);
        applied_ = shaped_ ? region : QRegion();
        appliedTo_ = id;
    } else if (shaped_) {
        // A compositor came up: the whole window shows again, translucent.
        platform::WindowShape::setBoundingRegion(id, std::nullopt);
        shaped_ = false;
        applied_ = QRegion();
    }
}

bool FloatingWindowTraits::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped: the window manager reads these
            // properties when it takes the window.
            if (allDesktops_ && onX11()) platform::WindowHints::setOnAllDesktops(quint32(window_->winId()), false);
            updateShape();
            break;
        case QEvent::Resize: updateShape(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
