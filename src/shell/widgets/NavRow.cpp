/*
 * Builds a navigation row from a symbol and a title in one horizontal layout and derives its look
 * from two flags, active and collapsed. Each setter returns early when its flag is unchanged;
 * otherwise it stores the flag and calls restyle(), which recomputes style, fonts, colours,
 * visibility and margins from both flags, so the order in which they change does not matter.
 */
#include "shell/widgets/NavRow.h"

#include <QHBoxLayout>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/CVButtonStyle.h"
#include "design/CVText.h"
#include "design/SymbolView.h"

namespace corvane {

NavRow::NavRow(const QString& symbolName, const QString& title, Metrics metrics, QWidget* parent)
    : CVButton(CVNavRowButtonStyle{false, 10}, parent), metrics_(metrics) {
    row_ = new QHBoxLayout(this);
    row_->setSpacing(metrics_.spacing);
    symbol_ = new SymbolView(symbolName, metrics_.symbolSize, FontWeight::Regular, theme::secondary);
    symbol_->setFixedWidth(20);
    row_->addWidget(symbol_);
    title_ = new CVText(title);
    // Presses on the title pass through to the button underneath, so the text is part of the
    // clickable row.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(title_, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Collapsed, the row shows its symbol alone: the name stays the title.
    // Before the name: naming the row makes Qt build its accessible interface.
    accessibility::setSelected(this, false);
    setAccessibleName(title);
    restyle();
}

void NavRow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    accessibility::setSelected(this, active);
    restyle();
}

void NavRow::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    restyle();
}

QString NavRow::title() const { return title_->text(); }

void NavRow::restyle() {
    setButtonStyle(CVNavRowButtonStyle{active_, 10});
    const bool bold = active_ && metrics_.semiboldWhenActive;
    const FontWeight weight = bold ? FontWeight::Semibold : FontWeight::Regular;
    symbol_->setWeight(weight);
    symbol_->setColorRole(active_ ? CVText::ColorRole(theme::accent) : CVText::ColorRole(theme::secondary));
    title_->setFont(brandFont(metrics_.titleSize, weight));
    title_->setColorRole(active_ ? CVText::primaryStyle() : CVText::secondaryStyle());
    title_->setVisible(!collapsed_);
    QMargins padding = metrics_.padding;
    // The side margins would push the symbol off centre in a narrow row. This edits a copy, so
    // expanding brings them back: the default 10, 9, 10, 9 becomes 0, 9, 0, 9 while collapsed.
    if (collapsed_) {
        padding.setLeft(0);
        padding.setRight(0);
    }
    row_->setContentsMargins(padding);
    row_->setAlignment(symbol_, collapsed_ ? Qt::AlignHCenter : Qt::AlignLeft);
    update();
}

}  // namespace corvane
