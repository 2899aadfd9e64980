/*
 * Paints the slab's pixmap scaled and faded by one presentation value, where 0.5 gives scale 0.98
 * and opacity 0.5. The scale follows a value above 1 while the opacity stops at 1.
 */
#include "overlay/SlabEntryEffect.h"

#include <QPainter>

#include <algorithm>

namespace corvane {

void SlabEntryEffect::setPresentation(double value) {
    scale_ = 0.96 + 0.04 * value;
    opacity_ = std::clamp(value, 0.0, 1.0);
    update();
}

void SlabEntryEffect::draw(QPainter* painter) {
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    // The pixmap counts device pixels; 800 of them at ratio 2 are 400 logical units, which the
    // centre needs.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    painter->setOpacity(opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace corvane
