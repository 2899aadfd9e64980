/*
 * Paints a strip fixed at a height of 1 that stretches sideways with its layout.
 */
#include "design/CVHairline.h"

#include <QPainter>

namespace corvane {

CVHairline::CVHairline(qreal leadingInset, QWidget* parent) : QWidget(parent), inset_(leadingInset) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor CVHairline::color(ColorScheme scheme) { return theme::neutral(scheme, 0.08, 0.07); }

void CVHairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An inset wider than the widget is clamped to zero width, so nothing is drawn.
    p.fillRect(QRectF(inset_, 0, std::max<qreal>(0, width() - inset_), height()), color(theme::currentScheme()));
}

}  // namespace corvane
