/*
 * Puts the history list and the account form into a tab widget and maps the Tab enum to tab
 * positions. The history model moves on into HistoryView, which loads it whenever that tab is
 * shown.
 */
#include "shell/settings/SettingsView.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/settings/AccountSettingsForm.h"
#include "shell/settings/HistoryView.h"
#include "data/HistoryViewModel.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace theme;

SettingsView::SettingsView(AuthClient& auth, AccountStore& account, std::function<void()> showSignIn, std::unique_ptr<HistoryViewModel> historyModel,
                           QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    setMinimumSize(520, 460);

    history_ = new HistoryView(std::move(historyModel), tabs_);
    // The tint is worked out once, so the tab icons keep the colour of the scheme in force at
    // construction.
    const QColor tint = primary(currentScheme());
    tabs_->addTab(history_, symbols::icon(u"clock.arrow.circlepath"_s, tint), u"History"_s);
    account_ = new AccountSettingsForm(auth, account, std::move(showSignIn), tabs_);
    tabs_->addTab(account_, symbols::icon(u"person.crop.circle"_s, tint), u"Account"_s);
}

// Relies on the order of the addTab calls: history is 0, account is 1.
SettingsView::Tab SettingsView::selection() const { return tabs_->currentIndex() == 1 ? Tab::account : Tab::history; }

void SettingsView::setSelection(Tab tab) { tabs_->setCurrentIndex(tab == Tab::account ? 1 : 0); }

}  // namespace corvane
