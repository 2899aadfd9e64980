#include "pages/PageColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane::pages {

PageColumn::PageColumn(int spacing, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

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
    setWidget(content);
    // setWidget turns the content's own fill on; the window background shows through instead.
    content->setAutoFillBackground(false);
}

}  // namespace corvane::pages
