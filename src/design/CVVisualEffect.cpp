/*
 * Fills a rectangle with a flat tint chosen by material and colour scheme, see-through only in a
 * window that is blurred behind. The static paintMaterial lets other widgets paint the same
 * surface; it uses the widget passed in only to find its window. Scheme and blur are asked for at
 * every paint and not kept, so a repaint is enough to follow a change of either.
 */
#include "design/CVVisualEffect.h"

#include <QPainter>

#include "design/FloatingWindowTraits.h"

namespace corvane {

CVVisualEffect::CVVisualEffect(Material material, Blending blending, QWidget* parent)
    : QWidget(parent), material_(material), blending_(blending) {
    // Mouse events go to what lies beneath, and Qt applies this to child widgets too: a control
    // placed inside would get no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CVVisualEffect::setMaterial(Material material) {
    material_ = material;
    update();
}
void CVVisualEffect::setBlending(Blending blending) {
    blending_ = blending;
    update();
}
void CVVisualEffect::setState(State state) {
    state_ = state;
    update();
}

QColor CVVisualEffect::materialColor(Material material, ColorScheme scheme, bool translucent) {
    const bool dark = scheme == ColorScheme::Dark;
    QColor color;
    switch (material) {
    case Material::HudWindow: color = dark ? QColor(30, 30, 32) : QColor(242, 242, 244); break;
    case Material::Popover: color = dark ? QColor(40, 41, 46) : QColor(248, 248, 250); break;
    case Material::Sidebar: color = dark ? QColor(34, 35, 40) : QColor(234, 235, 238); break;
    case Material::WindowBackground: color = dark ? QColor(36, 37, 42) : QColor(238, 239, 242); break;
    case Material::UnderWindowBackground: color = dark ? QColor(26, 27, 31) : QColor(232, 234, 238); break;
    }
    // Four fifths tint, one fifth blurred desktop.
    if (translucent) color.setAlphaF(0.80f);
    return color;
}

// Without a widget the answer is false, so paintMaterial falls back to the opaque tint.
bool CVVisualEffect::canBeTranslucent(const QWidget* widget) {
    const QWidget* window = widget ? widget->window() : nullptr;
    if (!window || !window->testAttribute(Qt::WA_TranslucentBackground)) return false;
    // Without blur behind it, the page below would read through the text.
    return FloatingWindowTraits::blursBehind(window);
}

void CVVisualEffect::paintMaterial(QPainter& painter, const QRectF& rect, Material material, const QWidget* widget) {
    painter.fillRect(rect, materialColor(material, theme::currentScheme(), canBeTranslucent(widget)));
}

void CVVisualEffect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintMaterial(painter, rect(), material_, this);
}

}  // namespace corvane
