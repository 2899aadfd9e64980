#pragma once

#include <QString>

#include <functional>

#include "data/HistoryClient.h"

class QAbstractButton;
class QWidget;

namespace corvane::pages {

// The pages' one door to the shared rewrite list row, so its home can change
// in one place.
namespace rewriteRows {

// A row for `item` whose open action (the open button, or a click on its text)
// calls `onOpen`; its open button shows `openIcon`.
QWidget* make(const HistoryClient::Item& item, std::function<void()> onOpen, const QString& openIcon,
              QWidget* parent = nullptr);
// Whether `widget` is such a row, and its parts.
bool isRow(const QWidget* widget);
const HistoryClient::Item* itemOf(const QWidget* row);
QAbstractButton* openButtonOf(const QWidget* row);
QAbstractButton* copyButtonOf(const QWidget* row);

}  // namespace rewriteRows
}  // namespace corvane::pages
