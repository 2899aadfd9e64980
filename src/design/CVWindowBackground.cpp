/*
 * Paints a window's bottom layer in two steps, the material first and the app's see-through tint
 * over it.
 */
#include "design/CVWindowBackground.h"

#include <QPainter>

#include "design/CVVisualEffect.h"

namespace corvane {

CVWindowBackground::CVWindowBackground(QWidget* parent) : QWidget(parent) {}

QColor CVWindowBackground::tint(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor::fromRgbF(13 / 255.f, 15 / 255.f, 20 / 255.f, 0.62f)
                                       : QColor::fromRgbF(244 / 255.f, 246 / 255.f, 249 / 255.f, 0.55f);
}

void CVWindowBackground::paint(QPainter& painter, const QRectF& rect, const QWidget* widget) {
    CVVisualEffect::paintMaterial(painter, rect, CVVisualEffect::Material::UnderWindowBackground, widget);
    // The order matters, as the material shows through the tint: in the dark scheme an opaque red
    // of 26 becomes 0.62 * 13 + 0.38 * 26, about 18.
    painter.fillRect(rect, tint(theme::currentScheme()));
}

void CVWindowBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), this);
}

}  // namespace corvane
