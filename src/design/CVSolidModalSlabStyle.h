#pragma once

#include "design/CVSurface.h"

namespace corvane {

// The opaque slab behind a modal sheet: rgb(28, 30, 36) dark / white light, a
// 1-point hairline inside (white 0.08 / black 0.07) and a deep shadow (black
// 0.42 dark / 0.12 light, blur 24, 12 down).
class CVSolidModalSlabStyle : public CVSurface {
    Q_OBJECT
public:
    explicit CVSolidModalSlabStyle(qreal cornerRadius = 18, QWidget* parent = nullptr);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    QPainterPath shape(const QRectF& rect) const override;
    Look look(ColorScheme scheme) const override;

private:
    qreal cornerRadius_;
};

}  // namespace corvane
