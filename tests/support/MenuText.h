#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace corvane::test {

// A menu as text: items by title, "-" for dividers, submenus as "Title>".
inline QStringList itemsOf(const QMenu& menu) {
    QStringList items;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) items << QStringLiteral("-");
        else if (a->menu()) items << a->text() + QStringLiteral(">");
        else items << a->text();
    }
    return items;
}

// The item titled `text`, or null.
inline QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace corvane::test
