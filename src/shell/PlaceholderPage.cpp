/*
 * Lays out a column 420 pixels wide, centred horizontally, with the heading and the explanation at
 * its top. Subclasses append to it through column(), so their widgets land below the explanation
 * in the order they are added.
 */
#include "shell/PlaceholderPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

QLabel* PlaceholderPage::plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

PlaceholderPage::PlaceholderPage(const QString& heading, const QString& explanation, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* inner = new QWidget(this);
    inner->setFixedWidth(420);
    column_ = new QVBoxLayout(inner);
    column_->setSpacing(12);
    auto* title = plainLabel(heading, inner);
    QFont f = title->font();
    f.setPixelSize(24);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setWordWrap(false);
    column_->addWidget(title);
    column_->addWidget(plainLabel(explanation, inner));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(inner);
    row->addStretch(1);
    outer->addLayout(row);
    // The spare height splits 1 to 2 above and below: with 300 pixels left over, the column starts
    // 100 down.
    outer->addStretch(2);
}

}  // namespace corvane
