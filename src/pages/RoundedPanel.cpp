#include "pages/RoundedPanel.h"

#include <QVBoxLayout>

namespace corvane::pages {

RoundedPanel::RoundedPanel(qreal radius, const QMargins& padding, ColorRole fill, ColorRole stroke, bool strokeInside,
                           QWidget* parent)
    : CVSurface(parent), radius_(radius), fill_(std::move(fill)), stroke_(std::move(stroke)), strokeInside_(strokeInside) {
    contentLayout()->setContentsMargins(padding);
}

void RoundedPanel::setColors(ColorRole fill, ColorRole stroke) {
    fill_ = std::move(fill);
    stroke_ = std::move(stroke);
    update();
}

QPainterPath RoundedPanel::shape(const QRectF& rect) const { return theme::continuousRoundedRect(rect, radius_); }

CVSurface::Look RoundedPanel::look(ColorScheme scheme) const {
    Look look;
    if (fill_) look.fill = fill_(scheme);
    if (stroke_) look.border = stroke_(scheme);
    look.borderInside = strokeInside_;
    return look;
}

}  // namespace corvane::pages
