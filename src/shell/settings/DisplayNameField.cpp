/*
 * Paints a rounded box behind a frameless line edit and eases its outline with the focus. Focus
 * events set the target of focusAmount_, each change of that value asks for a repaint, and
 * paintEvent() derives the outline's colour and width from it.
 */
#include "shell/settings/DisplayNameField.h"

#include <QPainter>

#include "design/AnimatedValue.h"
#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;

DisplayNameField::DisplayNameField(QWidget* parent) : QLineEdit(parent), focusAmount_(new AnimatedValue(this)) {
    setFrame(false);
    setPlaceholderText(u"Display name"_s);
    setAccessibleName(u"Display name"_s);
    setFont(brandFont(13));
    setTextMargins(11, 8, 11, 8);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = palette();
    // The base class paints after the box, so an opaque base colour would cover it.
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    connect(focusAmount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void DisplayNameField::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QLineEdit opens its own; Qt allows only one active
        // painter on a widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = theme::currentScheme();
        // The outline is centred on this path and reaches at most 0.75 outside it, so the inset of
        // 1 keeps it from being clipped.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QPainterPath shape = theme::continuousRoundedRect(box, 9);
        painter.fillPath(shape, theme::withOpacity(theme::secondary(scheme), 0.10));
        const qreal t = focusAmount_->value();
        const QColor idle = theme::withOpacity(theme::secondary(scheme), 0.18);
        const QColor focused = theme::withOpacity(theme::accent(scheme), 0.55);
        // The width runs from 1.0 without focus to 1.5 with it; halfway through, at t = 0.5, it is
        // 1.25.
        painter.setPen(QPen(theme::mix(idle, focused, t), 1.0 + 0.5 * t));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    QLineEdit::paintEvent(event);
}

void DisplayNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    focusAmount_->animateTo(1, 150);
}

void DisplayNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    focusAmount_->animateTo(0, 150);
}

}  // namespace corvane
