#include "design/FocusRing.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace corvane::focusRing {
namespace {

constexpr const char* kVisible = "corvaneFocusRingVisible";

class FocusReasonTracker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason: watched->setProperty(kVisible, true); break;
            case Qt::ActiveWindowFocusReason:
            case Qt::PopupFocusReason: break;  // back to what it was
            default: watched->setProperty(kVisible, false); break;
            }
        } else if (event->type() == QEvent::MouseButtonPress && watched->property(kVisible).toBool()) {
            // A click on the control that already has the focus (and so gets
            // no focus event) puts it in the pointer's hands as a click that
            // brought the focus would: no ring, here or where it leads.
            watched->setProperty(kVisible, false);
            static_cast<QWidget*>(watched)->update();
        }
        return false;
    }
};

FocusReasonTracker& tracker() {
    static FocusReasonTracker instance;
    return instance;
}

// A transparent layer on top of its control that paints the control's ring.
// As a focus frame it stays out of the accessible tree: a screen reader has
// nothing to read in it.
class RingOverlay : public QFocusFrame {
public:
    RingOverlay(QWidget* control, qreal radius) : QFocusFrame(control), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        setGeometry(control->rect());
        raise();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize: setGeometry(static_cast<QWidget*>(watched)->rect()); break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::EnabledChange: update(); break;
        case QEvent::ChildAdded: raise(); break;
        default: break;
        }
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        focusRing::paint(painter, parentWidget(), shape);
    }

private:
    qreal radius_;
};

}  // namespace

void paintAboveChildren(QWidget* widget, qreal radius) { new RingOverlay(widget, radius); }

void focusWithRing(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    // After the focus event, which marks a focus from code as one without a ring.
    widget->setProperty(kVisible, true);
    widget->update();
}

void track(QWidget* widget) { widget->installEventFilter(&tracker()); }

QColor color(ColorScheme scheme) { return theme::withOpacity(theme::accent(scheme), 0.85); }

QColor separator(ColorScheme scheme) {
    return scheme == ColorScheme::Dark ? QColor(30, 31, 36, 230) : QColor(255, 255, 255, 235);
}

bool shows(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->hasFocus() && widget->property(kVisible).toBool();
}

bool showsInItsWindow(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->window()->focusWidget() == widget && widget->property(kVisible).toBool();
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
    // A chord that ends in Space (with Ctrl, Alt or Super) is meant for
    // something else, a shortcut or a near miss of one: it goes on to the
    // window and presses nothing.
    if (event->key() == Qt::Key_Space && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->ignore();
        return true;
    }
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
