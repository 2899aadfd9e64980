/*
 * Turns a widget's enter, leave, hide and disable events into pushes and pops on the
 * application-wide cursor stack, with one flag per instance keeping them paired.
 */
#include "design/PointingHandCursor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace corvane {

PointingHandCursor* PointingHandCursor::install(QWidget* widget) {
    auto* cursor = new PointingHandCursor(widget);
    widget->installEventFilter(cursor);
    return cursor;
}

PointingHandCursor::PointingHandCursor(QObject* parent) : QObject(parent) {}

// Pops only if this instance still has a push outstanding.
PointingHandCursor::~PointingHandCursor() { onHover(false); }

void PointingHandCursor::onHover(bool inside) {
    // Leave followed by Hide would otherwise pop twice and take off someone else's cursor.
    if (inside == pushed_) return;
    pushed_ = inside;
    pointingHandCursorOnHover(inside);
}

bool PointingHandCursor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter: onHover(true); break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // Being disabled pops; being enabled again changes nothing until the next Enter.
        if (event->type() != QEvent::EnabledChange || !static_cast<QWidget*>(watched)->isEnabled()) onHover(false);
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void pointingHandCursorOnHover(bool inside) {
    if (!qGuiApp) return;
    if (inside)
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    else if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace corvane
