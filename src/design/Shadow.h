#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace corvane {

// A soft drop shadow: the shape filled in `color`, blurred by `blurRadius`
// (like a CSS blur radius) and moved by `offset`.
struct Shadow {
    QColor color = QColor(0, 0, 0, 0);
    qreal blurRadius = 0;
    QPointF offset;

    // Room the shadow needs around its shape on each side.
    QMarginsF extent() const;
    // Paints the shadow of `shape` (the shape itself is not filled).
    void paint(QPainter& painter, const QPainterPath& shape) const;
};

}  // namespace corvane
