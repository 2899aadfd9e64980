#include "design/FocusRing.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace corvane::focusRing {

QColor color(ColorScheme scheme) { return theme::withOpacity(theme::accent(scheme), 0.85); }

QColor separator(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(30, 31, 36, 230) : QColor(255, 255, 255, 235);
}

bool shows(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->hasFocus();
}

void paint(QPainter& painter, const QWidget* widget, const QPainterPath& shape) {
    if (!shows(widget)) return;
    painter.save();
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked twice as wide and clipped to the shape: the inner half is the
    // ring. A thin line of the window's background inside it keeps the ring
    // apart from a fill in the accent colour (a prominent button, a switch).
    const ColorScheme scheme = theme::currentScheme();
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(separator(scheme), 2 * (width + separatorWidth)));
    painter.drawPath(shape);
    painter.setPen(QPen(color(scheme), 2 * width));
    painter.drawPath(shape);
    painter.restore();
}

bool pressOnReturn(QAbstractButton* button, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (!button->isEnabled() || event->isAutoRepeat()) {
        event->accept();
        return true;
    }
    button->animateClick();
    event->accept();
    return true;
}

}  // namespace corvane::focusRing
