/*
 * Paints a fill behind a row by mixing three colours with two animated amounts. Enter, leave and
 * hide events drive the hover amount through event(), and the owner drives the press amount
 * through setPressed(). Each step of either animation asks for a repaint, and paintEvent() reads
 * both current values.
 */
#include "design/CVRowHoverModifier.h"

#include <QEvent>
#include <QPainter>

#include "design/AnimatedValue.h"
#include "design/CVButtonStyle.h"
#include "design/Theme.h"

namespace corvane {

CVRowHoverModifier::CVRowHoverModifier(qreal cornerRadius, QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout(this)),
      cornerRadius_(cornerRadius),
      hoverAmount_(new AnimatedValue(this)),
      pressAmount_(new AnimatedValue(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setAttribute(Qt::WA_Hover);
    connect(hoverAmount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(pressAmount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void CVRowHoverModifier::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    update();
}

void CVRowHoverModifier::setPressed(bool pressed) {
    // A repeated state returns early, so it does not start the animation again.
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    pressAmount_->animateTo(pressed ? 1 : 0, theme::pressAnimationMs);
}

void CVRowHoverModifier::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    hoverAmount_->animateTo(hovered ? 1 : 0, theme::hoverAnimationMs);
    // Sent as the fade begins, with hovered_ already set, so a slot that calls isHovered() gets
    // the new state.
    Q_EMIT hoveredChanged(hovered);
}

bool CVRowHoverModifier::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter: setHovered(true); break;
    case QEvent::Leave:
    // Hiding ends the hover too, so a row hidden under the pointer does not come back highlighted.
    case QEvent::Hide: setHovered(false); break;
    default: break;
    }
    return QWidget::event(event);
}

void CVRowHoverModifier::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    const QColor idle = buttonStyles::rowHoverFill(scheme, false, false);
    const QColor hovered = buttonStyles::rowHoverFill(scheme, false, true);
    const QColor pressed = buttonStyles::rowHoverFill(scheme, true, true);
    // The press is mixed over the hover result, so at full press the hover amount no longer shows.
    const QColor fill = theme::mix(theme::mix(idle, hovered, hoverAmount_->value()), pressed, pressAmount_->value());
    if (fill.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(theme::continuousRoundedRect(rect(), cornerRadius_), fill);
}

}  // namespace corvane
