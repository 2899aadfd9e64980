#pragma once

#include "design/CVSurface.h"

namespace corvane {

// A card: content padded by `padding`, taking the full width offered, on a
// rounded fill (white 0.045 dark, white 0.74 light) with a centred 1-point
// hairline (white 0.06 / black 0.06).
class CVCardStyle : public CVSurface {
    Q_OBJECT
public:
    explicit CVCardStyle(qreal padding = 16, qreal radius = 14, QWidget* parent = nullptr);

    qreal padding() const { return padding_; }
    qreal radius() const { return radius_; }
    void setPadding(qreal padding);
    void setRadius(qreal radius);

    QPainterPath shape(const QRectF& rect) const override;
    Look look(ColorScheme scheme) const override;

private:
    qreal padding_;
    qreal radius_;
};

}  // namespace corvane
