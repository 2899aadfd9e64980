#include "design/AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "design/CVCapsuleBadge.h"
#include "design/CVKeyCap.h"
#include "design/CVText.h"
#include "platform/AccessibleAnnouncement.h"

namespace corvane::accessibility {
namespace {

const char* const roleProperty = "corvaneAccessibleRole";
const char* const checkedProperty = "corvaneAccessibleChecked";
const char* const selectedProperty = "corvaneAccessibleSelected";
const char* const expandedProperty = "corvaneAccessibleExpanded";

QHash<QByteArray, std::function<QAccessibleInterface*(QObject*)>>& registered() {
    static QHash<QByteArray, std::function<QAccessibleInterface*(QObject*)>> makers;
    return makers;
}

// A custom-painted widget as a screen reader should know it: its role, a name
// taken from what it shows, and the checked and pressed states a button has.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::Role role() const override {
        // A window put into another widget later is a pane like any other.
        const QAccessible::Role own = QAccessibleWidget::role();
        return own == QAccessible::Window && !widget()->isWindow() ? QAccessible::Client : own;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (const QString name = widget()->accessibleName(); !name.isEmpty()) return name;
            if (const auto* label = qobject_cast<const CVText*>(widget())) return label->shownText();
            if (const auto* badge = qobject_cast<const CVCapsuleBadge*>(widget()))
                return badge->look(theme::currentScheme()).text;
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget())) {
                if (!button->text().isEmpty()) return withoutMnemonic(button->text());
            }
            if (widget()->isWindow()) return widget()->windowTitle();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* button = qobject_cast<const QAbstractButton*>(widget());
        const QVariant checked = widget()->property(checkedProperty);
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        } else if (button && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        if (const QVariant selected = widget()->property(selectedProperty); selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        if (const QVariant expanded = widget()->property(expandedProperty); expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
        }
        if (button && button->isDown()) s.pressed = true;
        // A button that stays in (a chip that is on) is a pressed toggle button.
        if (role() == QAccessible::Button && s.checkable && s.checked) s.pressed = true;
        if (widget()->isWindow()) s.active = widget()->isActiveWindow();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<const QAbstractButton*>(widget())) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && name == pressAction()) {
            // Not inside the bus call that asked for it: a click can open a
            // window or a modal loop.
            QMetaObject::invokeMethod(button, [b = QPointer(button)] { if (b && b->isEnabled()) b->click(); },
                                      Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

// A plain pane that hands its focus on to another widget (a text field's
// viewport hands it to the field). Qt reports such a pane focused whenever
// the widget it hands to is, so a screen reader would find two focused
// objects, the field and an unnamed filler inside it; only the widget that
// holds the keyboard is focused here.
class FocusForwardingAccessible : public QAccessibleWidget {
public:
    explicit FocusForwardingAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = QApplication::focusWidget() == widget();
        return s;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (auto it = registered().constFind(className.toLatin1()); it != registered().constEnd()) return (*it)(object);
    if (className == QLatin1String("QWidget") && widget->focusProxy() && !widget->property(roleProperty).isValid())
        return new FocusForwardingAccessible(widget);
    if (const QVariant role = widget->property(roleProperty); role.isValid())
        return new RoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    // Painted texts: labels, chips, badges and key caps.
    if (qobject_cast<CVText*>(widget) || qobject_cast<CVCapsuleBadge*>(widget) || qobject_cast<CVKeyCap*>(widget))
        return new RoleAccessible(widget, QAccessible::StaticText);
    // Our own top-level windows are windows with their title, not panes. (A
    // control is asked for while it is built, before it has a parent: only a
    // titled widget is a window.)
    const QByteArray name = widget->metaObject()->className();
    if (widget->isWindow() && !widget->windowTitle().isEmpty() && name.startsWith("corvane::") &&
        !qobject_cast<QDialog*>(widget) && !qobject_cast<QAbstractButton*>(widget)) {
        const Qt::WindowType type = widget->windowType();
        if (type != Qt::Popup && type != Qt::ToolTip) return new RoleAccessible(widget, QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setRole(QWidget* widget, QAccessible::Role role) {
    installFactory();
    widget->setProperty(roleProperty, static_cast<int>(role));
}

namespace {

// Stores a state the widget keeps itself and tells a listening screen reader
// when it changed.
void setState(QWidget* widget, const char* property, bool value, QAccessible::State changed) {
    installFactory();
    const QVariant before = widget->property(property);
    widget->setProperty(property, value);
    // The first value is set while the widget is built: nobody heard of it yet.
    if (!before.isValid() || before.toBool() == value) return;
    if (!QAccessible::isActive()) return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void setChecked(QWidget* widget, bool checked) {
    QAccessible::State changed;
    changed.checked = true;
    setState(widget, checkedProperty, checked, changed);
}

void setSelected(QWidget* widget, bool selected) {
    // A plain button keeps its role, now read by the interface that knows the state.
    if (!widget->property(roleProperty).isValid()) setRole(widget, QAccessible::Button);
    QAccessible::State changed;
    changed.selected = true;
    setState(widget, selectedProperty, selected, changed);
}

void setExpanded(QWidget* widget, bool expanded) {
    if (!widget->property(roleProperty).isValid()) setRole(widget, QAccessible::Button);
    QAccessible::State changed;
    changed.expanded = true;
    setState(widget, expandedProperty, expanded, changed);
}

void registerInterface(const char* className, std::function<QAccessibleInterface*(QObject*)> make) {
    installFactory();
    registered().insert(QByteArray(className), std::move(make));
}

QString withoutMnemonic(const QString& text) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown.at(i) == QLatin1Char('&')) shown.remove(i, 1);
    return shown;
}

void announce(QWidget* source, const QString& text) { platform::postAccessibleAnnouncement(source, text); }

void notifyNameChanged(QWidget* widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace corvane::accessibility
