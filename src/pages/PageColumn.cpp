#include "pages/PageColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/ClearScrollArea.h"

namespace corvane::pages {

PageColumn::PageColumn(int spacing, QWidget* parent) : QScrollArea(parent) {
    // The window background shows through.
    makeClearScrollArea(this, Qt::ScrollBarAsNeeded);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(28, 22, 28, 32);
    outer->setSpacing(0);

    columnWidget_ = new QWidget(content);
    columnWidget_->setMaximumWidth(maxColumnWidth);
    columnWidget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columnHolder = new QVBoxLayout;
    columnHolder->setContentsMargins(0, 0, 0, 0);
    columnHolder->addWidget(columnWidget_);
    columnHolder->addStretch(1);
    outer->addLayout(columnHolder, 1);
    outer->addStretch(0);

    column_ = new QVBoxLayout(columnWidget_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    setClearContent(this, content);
}

}  // namespace corvane::pages
