/*
 * Works out the card's outline from the widget's current size at each paint and hands it to the
 * shared glass painter.
 */
#include "design/GlassCardBackground.h"

#include <QPainter>

#include "design/GlassStyle.h"
#include "design/Theme.h"

namespace corvane {

GlassCardBackground::GlassCardBackground(Shape shape, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), shape_(shape), cornerRadius_(cornerRadius) {}

QPainterPath GlassCardBackground::shapePath() const {
    // Half of the 0.5 wide hairline falls outside the path; this inset keeps it within the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    return shape_ == Shape::Capsule ? theme::capsule(r) : theme::continuousRoundedRect(r, cornerRadius_);
}

void GlassCardBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    glass::paintGlassCardBackground(painter, shapePath(), this);
}

}  // namespace corvane
