/*
 * Supplies the shape and look of a panel, while CVSurface does the layout and painting. The flush
 * flag affects both the corners and the room kept for the shadow, so changing it recomputes the
 * margins.
 */
#include "design/CVPanelStyle.h"

namespace corvane {

CVPanelStyle::CVPanelStyle(qreal radius, bool flushBottom, QWidget* parent)
    : CVSurface(parent), radius_(radius), flushBottom_(flushBottom) {
    updateMargins(0);
}

void CVPanelStyle::setRadius(qreal radius) {
    radius_ = radius;
    // The radius plays no part in shadowRoom(), so the margins still hold and a repaint is enough.
    update();
}

void CVPanelStyle::setFlushBottom(bool flushBottom) {
    flushBottom_ = flushBottom;
    updateMargins(0);
}

QPainterPath CVPanelStyle::shape(const QRectF& rect) const {
    // With radius 16, a flush panel gets corners of 16, 16, 0 and 0.
    const qreal bottom = flushBottom_ ? 0 : radius_;
    return theme::continuousRoundedRect(rect, radius_, radius_, bottom, bottom);
}

CVSurface::Look CVPanelStyle::look(ColorScheme scheme) const {
    const bool dark = scheme == ColorScheme::Dark;
    Look look;
    look.fill = dark ? theme::white(0.045) : theme::white(0.72);
    look.border = theme::neutral(scheme, 0.06, 0.06);
    look.borderInside = true;
    look.shadow = Shadow{theme::black(dark ? 0.34 : 0.07), 16, QPointF(0, 8)};
    return look;
}

QMarginsF CVPanelStyle::shadowRoom() const {
    QMarginsF room = CVSurface::shadowRoom();
    // A flush panel meets the window's edge; its shadow below is not shown.
    if (flushBottom_) room.setBottom(0);
    return room;
}

}  // namespace corvane
