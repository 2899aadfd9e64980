#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class QAccessibleInterface;

namespace corvane::accessibility {

// Our widgets paint themselves, so a screen reader learns about them only
// through what is set here. Installs the app's accessible factory once; the
// helpers below call it themselves.
void installFactory();

// The widget is announced with `role` (a radio button, a heading, a group…)
// instead of the generic pane Qt gives a custom widget. Set before the widget
// is first asked for (i.e. when it is built).
void setRole(QWidget* widget, QAccessible::Role role);

// Marks a title (of a card, a step, a sheet) as a heading and hands it back.
template <class Widget>
Widget* heading(Widget* widget) {
    setRole(widget, QAccessible::Heading);
    return widget;
}

// Checked state of a widget shown with a checkable role (radio button, check
// box, toggle button) that keeps its own selection instead of
// QAbstractButton's. Tells a listening screen reader about changes.
void setChecked(QWidget* widget, bool checked);

// Selected state of one of a set of items where one is current (the page a
// sidebar row shows). Tells a listening screen reader about changes.
void setSelected(QWidget* widget, bool selected);

// Expanded state of a control that shows or hides more below it (a
// disclosure). Tells a listening screen reader about changes.
void setExpanded(QWidget* widget, bool expanded);

// The accessible interface for objects of class `className` (as moc names
// it, "corvane::SegmentedControl"), for widgets whose parts are painted.
void registerInterface(const char* className, std::function<QAccessibleInterface*(QObject*)> make);

// A label as shown and spoken: "&Back" reads "Back", "&&" one "&".
QString withoutMnemonic(const QString& text);

// Asks a listening screen reader to say `text` (an error or a status that
// just appeared) on behalf of `source`. Nothing happens while none listens.
void announce(QWidget* source, const QString& text);

// Tells a listening screen reader that the widget's name changed (its text).
void notifyNameChanged(QWidget* widget);

}  // namespace corvane::accessibility
