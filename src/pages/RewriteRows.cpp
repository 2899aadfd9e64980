#include "pages/RewriteRows.h"

#include "design/CVButton.h"
#include "pages/CVRewriteListRow.h"

namespace corvane::pages::rewriteRows {

QWidget* make(const HistoryClient::Item& item, std::function<void()> onOpen, const QString& openIcon, QWidget* parent) {
    return new CVRewriteListRow(item, std::move(onOpen), openIcon, parent);
}

bool isRow(const QWidget* widget) { return qobject_cast<const CVRewriteListRow*>(widget) != nullptr; }

const HistoryClient::Item* itemOf(const QWidget* row) {
    const auto* r = qobject_cast<const CVRewriteListRow*>(row);
    return r ? &r->item() : nullptr;
}

QAbstractButton* openButtonOf(const QWidget* row) {
    const auto* r = qobject_cast<const CVRewriteListRow*>(row);
    return r ? r->openButton() : nullptr;
}

QAbstractButton* copyButtonOf(const QWidget* row) {
    const auto* r = qobject_cast<const CVRewriteListRow*>(row);
    return r ? r->copyButton() : nullptr;
}

}  // namespace corvane::pages::rewriteRows
