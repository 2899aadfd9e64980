#pragma once

#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

#include "design/Shadow.h"
#include "design/Theme.h"

namespace corvane {

// A container that paints a surface behind its content: a fill in a shape, a
// hairline border and, for raised surfaces, a soft shadow. The widget reserves
// room for its shadow around the shape; the content sits inside the shape,
// inset by the surface's padding. Put content into layout().
class CVSurface : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor fill = QColor(0, 0, 0, 0);
        QColor border = QColor(0, 0, 0, 0);
        bool borderInside = false;  // inset by half the line width, else centred on the edge
        qreal borderWidth = 1;
        Shadow shadow;
    };

    QVBoxLayout* contentLayout() const { return layout_; }
    // The rectangle of the shape inside the widget.
    QRectF shapeRect() const;
    QPainterPath shapePath() const { return shape(shapeRect()); }
    // The room kept around the shape for the shadow.
    QMarginsF shadowMargins() const { return shadowRoom(); }

    virtual QPainterPath shape(const QRectF& rect) const = 0;
    virtual Look look(ColorScheme scheme) const = 0;

    // Paints the surface (shadow, fill, border) for `shapePath`.
    static void paintSurface(QPainter& painter, const QPainterPath& shapePath, const Look& look);

protected:
    explicit CVSurface(QWidget* parent);
    // Call after the look's geometry (padding, shadow) changed.
    void updateMargins(qreal padding);
    void paintEvent(QPaintEvent* event) override;
    virtual QMarginsF shadowRoom() const;

private:
    QVBoxLayout* layout_;
};

}  // namespace corvane
