#include "shell/settings/PageFrame.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/CVText.h"
#include "design/CVViewHeader.h"

namespace corvane {

PageFrame::PageFrame(const QString& title, const QString& subtitle, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto* canvas = new QWidget;
    auto* row = new QHBoxLayout(canvas);
    row->setContentsMargins(28, 22, 28, 32);
    row->setSpacing(0);

    auto* body = new QWidget;
    body->setMaximumWidth(1000);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(18);
    header_ = new CVViewHeader(title, subtitle);
    header_->setContentsMargins(0, 0, 0, 2);
    header_->subtitleText()->setVisible(!subtitle.isEmpty());
    column_->addWidget(header_);

    auto* bodyColumn = new QVBoxLayout;
    bodyColumn->addWidget(body);
    bodyColumn->addStretch(1);
    row->addLayout(bodyColumn, 1);
    row->addStretch(0);
    setWidget(canvas);
    canvas->setAutoFillBackground(false);  // setWidget turns it on
}

}  // namespace corvane
