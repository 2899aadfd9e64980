/*
 * Turns drags that start on a widget's edges or corners into proposed window frames. A press
 * records the zone, the window's geometry and the pointer's global position; later moves are
 * measured against these and reported through callbacks, and a release clears the zone. The window
 * is not resized here: applying a frame is left to whoever sets the callbacks.
 */
#include "overlay/ResizeHandleOverlay.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace corvane {

ResizeHandleOverlay::ResizeHandleOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

Qt::CursorShape ResizeHandleOverlay::cursorFor(ResizeZone zone) {
    switch (zone) {
    case ResizeZone::topLeft:
    case ResizeZone::bottomRight: return Qt::SizeFDiagCursor;
    case ResizeZone::topRight:
    case ResizeZone::bottomLeft: return Qt::SizeBDiagCursor;
    case ResizeZone::left:
    case ResizeZone::right: return Qt::SizeHorCursor;
    case ResizeZone::top:
    case ResizeZone::bottom: return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

void ResizeHandleOverlay::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The bands follow the widget's size, so a mask kept from an earlier size would leave them in
    // the wrong place.
    setMask(overlay_geometry::handleRegion(size()));
}

void ResizeHandleOverlay::updateCursor(const QPointF& position) {
    // The first cursor rectangle that holds the point decides; zoneAt is asked only when none
    // does.
    for (const auto& area : overlay_geometry::cursorRects(QSizeF(size())))
        if (area.rect.contains(position)) return setCursor(cursorFor(area.zone));
    if (const auto zone = overlay_geometry::zoneAt(position, QSizeF(size()))) return setCursor(cursorFor(*zone));
    unsetCursor();
}

std::optional<QRectF> ResizeHandleOverlay::visibleBounds() const {
    QScreen* screen = window() ? window()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return QRectF(screen->availableGeometry());
}

void ResizeHandleOverlay::mousePressEvent(QMouseEvent* e) {
    const auto zone = overlay_geometry::zoneAt(e->position(), QSizeF(size()));
    if (!zone || !window() || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    activeZone_ = zone;
    initialFrame_ = window()->geometry();
    startMouse_ = e->globalPosition();
    if (onResizeWillBegin) onResizeWillBegin();
    e->accept();
}

void ResizeHandleOverlay::mouseMoveEvent(QMouseEvent* e) {
    if (!activeZone_) {
        updateCursor(e->position());
        return QWidget::mouseMoveEvent(e);
    }
    // Measured from the press in global coordinates: dragging the left or top edge moves this
    // widget too, which would shift local positions under a still pointer.
    const QPointF delta = e->globalPosition() - startMouse_;
    const QRectF frame = overlay_geometry::resizedFrame(*activeZone_, QRectF(initialFrame_), delta.x(), delta.y(), visibleBounds(), limits);
    if (onResizeChange) onResizeChange(frame.toRect());
    e->accept();
}

void ResizeHandleOverlay::mouseReleaseEvent(QMouseEvent* e) {
    if (!activeZone_) return QWidget::mouseReleaseEvent(e);
    activeZone_.reset();
    if (onResizeDidEnd) onResizeDidEnd();
    e->accept();
}

}  // namespace corvane
