#include "design/CVViewHeader.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/CVText.h"

namespace corvane {

CVViewHeader::CVViewHeader(const QString& title, const QString& subtitle, QWidget* accessory, QWidget* parent)
    : QWidget(parent), title_(new CVText(title)), subtitle_(new CVText(subtitle)), accessory_(accessory) {
    QFont titleFont = brandFont(23, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title_->setFont(titleFont);
    accessibility::setRole(title_, QAccessible::Heading);
    subtitle_->setFont(brandFont(13));
    subtitle_->setColorRole(CVText::secondaryStyle());

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(title_);
    column->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addLayout(column);
    row->addSpacing(12 - row->spacing());
    row->addStretch(1);
    if (accessory_) row->addWidget(accessory_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace corvane
