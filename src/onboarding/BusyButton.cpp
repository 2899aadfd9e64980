/*
 * Builds a button label that switches between an idle and a busy look. The constructor puts
 * symbol, spinner and title in one row and starts idle; setBusy then flips symbol and spinner in
 * opposite directions and swaps the title, so one flag decides all three. Enabling or disabling
 * the button is left to the caller.
 */
#include "onboarding/BusyButton.h"

#include <QBoxLayout>

#include "design/GlassStyle.h"
#include "design/CVSpinner.h"
#include "design/SymbolView.h"

namespace corvane {

// Adds 3 above and below the large padding: 7 + 3 = 10, with 16 kept at the sides.
BusyButton::BusyButton(const QString& symbolName, const QString& title, const QString& busyTitle, QWidget* parent)
    : LabelButton(glass::glassProminentButtonStyle(), largePadding() + QMargins(0, 3, 0, 3), 8, parent),
      idleTitle_(title),
      busyTitle_(busyTitle) {
    symbol_ = new SymbolView(symbolName, 12 * brandFontScale,
                             FontWeight::Semibold, labelRole(), this);
    spinner_ = new CVSpinner(CVSpinner::inButton(14, Qt::white), this);
    spinner_->setFixedSize(14, 14);
    spinner_->hide();
    title_ = new CVText(QString(), this);
    title_->setFont(scaledBrandFont(13, FontWeight::Semibold));
    title_->setColorRole(labelRole());
    labelRow()->addWidget(symbol_);
    labelRow()->addWidget(spinner_);
    labelRow()->addWidget(title_);
    labelRow()->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLabelTitle(title_, title);
}

void BusyButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    symbol_->setVisible(!busy);
    spinner_->setVisible(busy);
    setLabelTitle(title_, busy ? busyTitle_ : idleTitle_);
}

QString BusyButton::title() const { return title_->shownText(); }

}  // namespace corvane
