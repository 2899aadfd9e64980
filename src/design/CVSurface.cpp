/*
 * Lays out content and paints the surface behind it, with the shape and look supplied by
 * subclasses. The shadow's room links the two: updateMargins() adds it to the content's margins,
 * and shapeRect() takes it off the widget's rectangle before the shape is built. Painting goes
 * from shadow to fill to border.
 */
#include "design/CVSurface.h"

#include <QPainter>

#include <cmath>

namespace corvane {

CVSurface::CVSurface(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    // The margins wait for the subclass to call updateMargins(), because shadowRoom() needs
    // look(), which is still pure virtual during this constructor.
    layout_->setSpacing(0);
}

QMarginsF CVSurface::shadowRoom() const {
    // The larger of the two schemes' shadows, so switching never moves content.
    const QMarginsF dark = look(ColorScheme::Dark).shadow.extent();
    const QMarginsF light = look(ColorScheme::Light).shadow.extent();
    return QMarginsF(std::max(dark.left(), light.left()), std::max(dark.top(), light.top()),
                     std::max(dark.right(), light.right()), std::max(dark.bottom(), light.bottom()));
}

QRectF CVSurface::shapeRect() const { return QRectF(rect()).marginsRemoved(shadowRoom()); }

void CVSurface::updateMargins(qreal padding) {
    const QMarginsF room = shadowRoom();
    // Layout margins are whole numbers, so they are rounded up to keep content from crossing the
    // padding: room 15.2 plus padding 4 becomes 20.
    auto px = [](qreal v) { return static_cast<int>(std::ceil(v)); };
    layout_->setContentsMargins(px(room.left() + padding), px(room.top() + padding), px(room.right() + padding),
                                px(room.bottom() + padding));
    update();
}

void CVSurface::paintSurface(QPainter& painter, const QPainterPath& shapePath, const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.shadow.color.alpha() > 0) {
        // The shadow shows around the surface, never through its translucent fill.
        QPainterPath outside;
        outside.addRect(shapePath.boundingRect().marginsAdded(look.shadow.extent() + QMarginsF(2, 2, 2, 2)));
        // This inner save lets the outside-only clip be dropped before the fill, which it would
        // otherwise cut away.
        painter.save();
        painter.setClipPath(outside.subtracted(shapePath), Qt::IntersectClip);
        look.shadow.paint(painter, shapePath);
        painter.restore();
    }
    painter.fillPath(shapePath, look.fill);
    if (look.border.alpha() > 0 && look.borderWidth > 0) {
        QPen pen(look.border, look.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (look.borderInside) {
            // Stroke only the inner half: clip to the shape with a doubled line.
            pen.setWidthF(look.borderWidth * 2);
            // The painter holds its own copy of the pen, so the new width must be set again. A
            // border of 1 is stroked 2 wide, and the clip leaves the inner 1.
            painter.setPen(pen);
            painter.setClipPath(shapePath, Qt::IntersectClip);
        }
        painter.drawPath(shapePath);
    }
    painter.restore();
}

void CVSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, shapePath(), look(theme::currentScheme()));
}

}  // namespace corvane
