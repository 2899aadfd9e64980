#include "design/FloatingWindowTraits.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QTransform>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cmath>

#include "platform/Compositor.h"
#include "platform/WindowHints.h"
#include "platform/WindowShape.h"

namespace corvane {
namespace {
bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
// Set on a window while the compositor blurs behind it.
constexpr const char* blurProperty = "corvane.blurBehind";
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

bool FloatingWindowTraits::shapesToCoveredPixels() { return onX11() && !platform::compositingManagerRunning(); }

bool FloatingWindowTraits::blursBehind(const QWidget* window) {
    return window && window->property(blurProperty).toBool() && platform::compositingManagerRunning();
}

QRegion FloatingWindowTraits::deviceRegion(const QPainterPath& path, qreal devicePixelRatio, bool partly) {
    const QPainterPath scaled = QTransform::fromScale(devicePixelRatio, devicePixelRatio).map(path);
    QRegion region;
    for (const QPolygonF& polygon : scaled.toFillPolygons()) region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    // A compositor blends the antialiased edge pixels over what lies below:
    // the shape keeps every pixel the area touches. Without one they would
    // show as a dark seam: the shape keeps only pixels covered fully.
    if (partly) return region | region.translated(1, 0) | region.translated(-1, 0) | region.translated(0, 1) | region.translated(0, -1);
    return region & region.translated(1, 0) & region.translated(-1, 0) & region.translated(0, 1) & region.translated(0, -1);
}

QRegion FloatingWindowTraits::movedDeviceRegion(const QPainterPath& path, qreal devicePixelRatio, bool partly) {
    const QPointF corner = path.boundingRect().topLeft() * devicePixelRatio;
    const QPoint shift(int(std::floor(corner.x())), int(std::floor(corner.y())));
    // Only a shift by whole device pixels keeps the same pixels covered.
    if (QPointF(shift) != corner || shift.x() < 0 || shift.y() < 0) return deviceRegion(path, devicePixelRatio, partly);
    const QPainterPath atOrigin = path.translated(-corner / devicePixelRatio);
    if (devicePixelRatio != cachedRatio_ || partly != cachedPartly_ || atOrigin != cachedArea_) {
        cachedArea_ = atOrigin;
        cachedRatio_ = devicePixelRatio;
        cachedPartly_ = partly;
        cachedRegion_ = deviceRegion(atOrigin, devicePixelRatio, partly);
    }
    return cachedRegion_.translated(shift);
}

void FloatingWindowTraits::updateShape() {
    if (!area_ || !onX11() || !window_->testAttribute(Qt::WA_WState_Created)) return;
    const quint32 id = quint32(window_->winId());
    const bool composited = platform::compositingManagerRunning();
    const QRegion region = movedDeviceRegion(area_(), window_->devicePixelRatioF(), composited);
    // A compositor blends the see-through parts over what lies below: the
    // window keeps its whole rectangle (a compositor paints a shaped window's
    // pixels outside the shape too, and nothing ever clears them). Nothing
    // drawn at all is a shape of nothing either way.
    const bool shape = !composited || region.isEmpty();
    if (shape && (!shaped_ || id != appliedTo_ || region != applied_)) {
        shaped_ = platform::WindowShape::setBoundingRegion(id, region);
        applied_ = shaped_ ? region : QRegion();
        appliedTo_ = id;
    } else if (!shape && (shaped_ || id != appliedTo_)) {
        platform::WindowShape::setBoundingRegion(id, std::nullopt);
        shaped_ = false;
        applied_ = QRegion();
        appliedTo_ = id;
    }
    if (!region.isEmpty()) {
        // The window draws its own edge: a compositor draws no shadow around
        // the rectangle, band and corners included.
        const QRect drawn = region.boundingRect();
        const QSize whole = window_->size() * window_->devicePixelRatioF();
        const QMargins extents(drawn.left(), drawn.top(), whole.width() - drawn.right() - 1, whole.height() - drawn.bottom() - 1);
        if (extents != appliedExtents_ || id != extentsOf_) {
            if (platform::clientFrameExtentsWanted()) platform::setClientFrameExtents(id, extents);
            appliedExtents_ = extents;
            extentsOf_ = id;
        }
    }
    const bool blur = composited && !region.isEmpty() && platform::blurBehindOffered();
    if (blur || blurred_) platform::requestBlurBehind(id, blur ? std::optional<QRegion>(region) : std::nullopt);
    if (blur != blurred_) {
        blurred_ = blur;
        window_->setProperty(blurProperty, blur);
        window_->update();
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
            if (onX11() && platform::compositingManagerRunning()) {
                // A compositor that made up a shadow for the window's frame
                // before the frame was mapped drops it once told the window's
                // opacity again, which it hears only once it has taken the
                // frame in (on a busy desktop, seconds after the show): looked
                // at on each frame of the screen until then. What it drew of
                // that shadow around the window is then drawn over once the
                // frame has the value: looked at for a second more (a window
                // manager that copies no value to its frame never has it).
                if (!restate_) {
                    restate_ = new QTimer(this);
                    restate_->setInterval(16);
                    connect(restate_, &QTimer::timeout, this, [this] {
                        const quint32 id = quint32(window_->winId());
                        if (!window_->isVisible() || restateSince_.hasExpired(10000)) {
                            restate_->stop();
                        } else if (!restated_) {
                            restated_ = platform::restateFullOpacity(id);
                            if (restated_) restatedAt_.start();
                        } else if (platform::redrawOnceFrameOpaque(id) || restatedAt_.hasExpired(1000)) {
                            restate_->stop();
                        }
                    });
                }
                restated_ = false;
                restateSince_.start();
                restate_->start();
            }
            break;
        case QEvent::Resize: updateShape(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
