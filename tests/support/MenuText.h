#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace corvane::test {

// An item's title as shown, without its mnemonic marks ("&Quit" reads "Quit").
inline QString shownText(const QAction* action) {
    QString text = action->text();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('&')) text.remove(i, 1);  // "&&" keeps one
    return text;
}

// A menu as text: items by title, "-" for dividers, submenus as "Title>".
inline QStringList itemsOf(const QMenu& menu) {
    QStringList items;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) items << QStringLiteral("-");
        else if (a->menu()) items << shownText(a) + QStringLiteral(">");
        else items << shownText(a);
    }
    return items;
}

// The item titled `text`, or null.
inline QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (shownText(a) == text) return a;
    return nullptr;
}

}  // namespace corvane::test
