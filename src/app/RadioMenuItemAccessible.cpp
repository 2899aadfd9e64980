/*
 * Gives Qt's accessibility layer its own interface for menu actions of which one is chosen at a
 * time. The installed factory() is offered objects by class name and builds an interface only for
 * a fitting action that sits in a menu. That interface keeps no copy of the state: queries read
 * the action and menu live, toggles are pushed out as events, and a press from outside is queued
 * back to the action.
 */
#include "app/RadioMenuItemAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>

#include "design/AccessibleRoles.h"

namespace corvane {
namespace {

// An action can sit in several widgets; the first menu found wins, and null means it is in none.
QMenu* menuOf(const QAction* action) {
    for (QObject* object : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object)) return menu;
    return nullptr;
}

bool isOneOfMany(const QAction* action) {
    const QActionGroup* group = action->actionGroup();
    return action->isCheckable() && group && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
}

// The AT-SPI bridge names roles from a fixed table with no radio menu item in
// it, so the item is a radio button inside its menu: a screen reader says
// "radio button", checked or not, where it would say "menu item".
class RadioMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RadioMenuItemAccessible(QAction* action, QMenu* menu) : action_(action), menu_(menu) {
        // A choice made while the menu is open is told at once.
        QObject::connect(action, &QAction::toggled, action, [action] {
            if (!QAccessible::isActive()) return;
            QAccessible::State changed;
            // The bits in this event say which states changed, not their new value, so checked is
            // set here even when the item was just unchecked.
            changed.checked = true;
            QAccessibleStateChangeEvent event(action, changed);
            QAccessible::updateAccessibility(&event);
        });
    }

    bool isValid() const override { return action_ && menu_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QRect rect() const override {
        if (!isValid() || !menu_->isVisible()) return {};
        // actionGeometry() is relative to the menu, while accessibility clients expect screen
        // coordinates.
        const QRect area = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(area.topLeft()), area.size());
    }

    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QString text(QAccessible::Text t) const override {
        if (!action_) return {};
        switch (t) {
        case QAccessible::Name: return accessibility::withoutMnemonic(action_->text());
        case QAccessible::Accelerator: return action_->shortcut().toString(QKeySequence::NativeText);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = action_->isChecked();
        s.focusable = true;
        s.focused = menu_->isVisible() && menu_->activeAction() == action_;
        s.invisible = !action_->isVisible() || !menu_->isVisible();
        s.offscreen = s.invisible;
        s.disabled = !action_->isEnabled();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action base lies at another address than the start of the object,
        // and a void* can't be corrected for that later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Names other than the press action are ignored. The queued call checks again because the
    // action may be deleted or disabled before the event loop reaches it.
    void doAction(const QString& name) override {
        if (name != pressAction() || !action_) return;
        // Not inside the bus call that asked for it.
        QMetaObject::invokeMethod(
            action_, [action = action_] { if (action && action->isEnabled()) action->trigger(); },
            Qt::QueuedConnection);
    }

private:
    // Both clear themselves when their object is deleted; isValid() then turns false and state()
    // reports invalid.
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

// Null means no interface from here, leaving the object to Qt's other factories. A returned
// interface is owned by Qt's accessibility cache.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className != QLatin1String("QAction")) return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    if (!action || !isOneOfMany(action)) return nullptr;
    QMenu* menu = menuOf(action);
    return menu ? new RadioMenuItemAccessible(action, menu) : nullptr;
}

}  // namespace

void installRadioMenuItemAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace corvane
