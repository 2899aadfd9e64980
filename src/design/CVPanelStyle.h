#pragma once

#include "design/CVSurface.h"

namespace corvane {

// A raised panel: fill white 0.045 (dark) / white 0.72 (light), a 1-point
// hairline inside the shape (white 0.06 / black 0.06) and a shadow (black 0.34
// dark / 0.07 light, blur 16, 8 down). With `flushBottom` the bottom corners are
// square, for panels that sit on a window's bottom edge.
class CVPanelStyle : public CVSurface {
    Q_OBJECT
public:
    explicit CVPanelStyle(qreal radius = 16, bool flushBottom = false, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    bool flushBottom() const { return flushBottom_; }
    void setRadius(qreal radius);
    void setFlushBottom(bool flushBottom);

    QPainterPath shape(const QRectF& rect) const override;
    Look look(ColorScheme scheme) const override;

protected:
    QMarginsF shadowRoom() const override;

private:
    qreal radius_;
    bool flushBottom_;
};

}  // namespace corvane
