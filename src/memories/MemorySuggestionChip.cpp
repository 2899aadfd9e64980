/*
 * Draws a pill-shaped button whose selected state is set from outside through setSelected. A click
 * only emits the signals of QAbstractButton and leaves `selected_` alone, so the owner decides
 * whether the chip turns on. Hover, press, selection and focus all feed into paintEvent.
 */
#include "memories/MemorySuggestionChip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/CVButtonStyle.h"
#include "design/PointingHandCursor.h"
#include "design/FocusRing.h"
#include "design/Theme.h"

namespace corvane {
namespace {
QFont chipFont() { return brandFont(12, FontWeight::Semibold); }
}  // namespace

MemorySuggestionChip::MemorySuggestionChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    // On or off: a toggle button that says whether it is pressed.
    accessibility::setRole(this, QAccessible::Button);
    // The button is not checkable in Qt's sense, so the accessible state is kept by hand: off
    // here, then updated in setSelected.
    accessibility::setChecked(this, false);
    setText(label);
    setAccessibleName(label);
    setAttribute(Qt::WA_Hover);
    // Focus comes by Tab and not by mouse, so clicking a chip leaves the keyboard focus in the
    // text being edited.
    setFocusPolicy(Qt::TabFocus);
    focusRing::track(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PointingHandCursor::install(this);
}

void MemorySuggestionChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    accessibility::setChecked(this, selected);
    update();
}

QSize MemorySuggestionChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // toSize() rounds to the nearest integer, and the extra pixel keeps the width from falling
    // short: 84.3 rounds to 84 and becomes 85.
    return QSizeF(metrics.horizontalAdvance(text()) + 24, metrics.height() + 14).toSize() + QSize(1, 0);
}

bool MemorySuggestionChip::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(event);
}

void MemorySuggestionChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = theme::currentScheme();
    const QRectF box(rect());
    const QColor feedback = buttonStyles::fill(CVHoverButtonStyle{7, false}, scheme, {isDown(), hovered_});
    if (feedback.alpha() > 0) p.fillPath(theme::continuousRoundedRect(box, 7), feedback);

    const QColor tint = selected_ ? theme::accent(scheme) : theme::secondary(scheme);
    const QPainterPath capsule = theme::capsule(box);
    p.fillPath(capsule, theme::withOpacity(tint, selected_ ? 0.14 : 0.08));
    // A pen 1 wide is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget.
    p.strokePath(theme::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)),
                 QPen(theme::withOpacity(tint, selected_ ? 0.45 : 0.14), 1));
    p.setFont(chipFont());
    p.setPen(tint);
    p.drawText(box, Qt::AlignCenter, text());
    focusRing::paint(p, this, capsule);
}

void MemorySuggestionChip::keyPressEvent(QKeyEvent* event) {
    if (!focusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
