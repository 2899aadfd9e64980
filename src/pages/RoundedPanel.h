#pragma once

#include <QMargins>

#include <functional>

#include "design/CVSurface.h"

namespace corvane::pages {

// A continuous rounded rectangle behind its content, filled and stroked in
// colours chosen per scheme (tinted panels, section boxes, pill tracks).
class RoundedPanel : public CVSurface {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    RoundedPanel(qreal radius, const QMargins& padding, ColorRole fill, ColorRole stroke = {},
                 bool strokeInside = false, QWidget* parent = nullptr);

    void setColors(ColorRole fill, ColorRole stroke);

    QPainterPath shape(const QRectF& rect) const override;
    Look look(ColorScheme scheme) const override;

private:
    qreal radius_;
    ColorRole fill_;
    ColorRole stroke_;
    bool strokeInside_;
};

}  // namespace corvane::pages
