/*
 * Queues one attempt from the constructor and another for each reparent or show until the widget
 * sits in a window other than itself, then calls configure_ with that window.
 */
#include "design/WindowAccessor.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>

namespace corvane {

WindowAccessor::WindowAccessor(std::function<void(QWidget*)> configure, QWidget* parent)
    : QWidget(parent), configure_(std::move(configure)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(0, 0);
    scheduleConfigure();
}

bool WindowAccessor::event(QEvent* event) {
    if (!configured_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        scheduleConfigure();
    return QWidget::event(event);
}

void WindowAccessor::scheduleConfigure() {
    QPointer<WindowAccessor> self(this);
    // Several attempts can be waiting at once; configureOnce drops the late ones by its flag.
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->configureOnce(); }, Qt::QueuedConnection);
}

void WindowAccessor::configureOnce() {
    if (configured_) return;
    QWidget* host = window();
    if (!host || host == this) return;  // not in a window yet
    // Set before the call, so that events raised by the callback queue nothing more.
    configured_ = true;
    if (configure_) configure_(host);
}

}  // namespace corvane
