#include "design/GlassStyle.h"

#include <QPainter>

#include "design/CVVisualEffect.h"

namespace corvane {
namespace glass {

bool isGlassAvailable() { return false; }

CVButtonStyle glassProminentButtonStyle() { return CVBorderedProminentButtonStyle{}; }
CVButtonStyle glassButtonStyle() { return CVBorderedButtonStyle{}; }

QColor regularMaterial(ColorScheme scheme, bool translucent) {
    QColor color = scheme == ColorScheme::Dark ? QColor(38, 40, 46) : QColor(246, 246, 248);
    // Without blur behind it, a lighter tint lets the text of the window
    // below read through the card's own text; only a trace of it shows.
    if (translucent) color.setAlphaF(0.96f);
    return color;
}

void paintGlassCardBackground(QPainter& painter, const QPainterPath& shape, const QWidget* widget) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, regularMaterial(theme::currentScheme(), CVVisualEffect::canBeTranslucent(widget)));
    QPen pen(theme::white(0.12), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

}  // namespace glass

}  // namespace corvane
