/*
 * Draws a key label centred on a rounded cap and asks for a size that fits it. The widget's own
 * font is used for both measuring and painting, so the two agree.
 */
#include "design/CVKeyCap.h"

#include <QPainter>

#include <cmath>

#include "design/BrandFont.h"
#include "core/TextClusters.h"
#include "design/Theme.h"

namespace corvane {

CVKeyCap::CVKeyCap(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setFont(scaledBrandFont(12, FontWeight::Medium, FontDesign::Rounded));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void CVKeyCap::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize CVKeyCap::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Only labels of two or more clusters are padded. A "Ctrl" 24 wide asks for 24 + 16 = 40,
    // while a "K" 8 wide gets the minimum of 26.
    const qreal padding = !TextClusters::isShorterThan(label_, 2) ? 8 : 0;
    const qreal width = std::max<qreal>(26, metrics.horizontalAdvance(label_) + 2 * padding);
    const qreal height = std::max<qreal>(24, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void CVKeyCap::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    const bool dark = scheme == ColorScheme::Dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 0.5 pen, so the outline's outer edge stays within the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = theme::continuousRoundedRect(r, 6);
    painter.fillPath(shape, dark ? theme::white(0.1) : theme::white(0.9));
    painter.setPen(QPen(dark ? theme::white(0.12) : theme::black(0.10), 0.5));
    painter.drawPath(shape);
    painter.setFont(font());
    // Replaces the outline pen before the text is drawn.
    painter.setPen(theme::primary(scheme));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

}  // namespace corvane
