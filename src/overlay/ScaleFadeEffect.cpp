/*
 * Paints a widget's rendered pixmap scaled about its centre and faded, both driven by one
 * presentation value. Setting the value derives scale and opacity and asks for a repaint, and
 * drawing only reads them.
 */
#include "overlay/ScaleFadeEffect.h"

#include <QPainter>

#include <algorithm>

namespace corvane {

ScaleFadeEffect::ScaleFadeEffect(double hiddenScale, QObject* parent)
    : QGraphicsEffect(parent), hiddenScale_(hiddenScale), scale_(hiddenScale) {}

void ScaleFadeEffect::setPresentation(double value) {
    presentation_ = value;
    // Not clamped, unlike the opacity, so an overshoot stays visible: from a hidden scale of 0.96,
    // 0.5 gives 0.98 and 1.05 gives 1.002.
    scale_ = hiddenScale_ + (1 - hiddenScale_) * value;
    opacity_ = std::clamp(value, 0.0, 1.0);
    update();
}

void ScaleFadeEffect::draw(QPainter* painter) {
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    // Multiplied, so a fade already set on the painter is kept.
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace corvane
