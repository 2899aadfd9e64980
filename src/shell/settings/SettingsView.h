#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QTabWidget;

namespace corvane {

class AccountSettingsForm;
class AccountStore;
class AuthClient;
class HistoryView;
class HistoryViewModel;

// A settings view with two tabs, "History" (the stored rewrites) and
// "Account" (who is signed in, the account store's error, sign-out), to be
// the content of a window of its own.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    enum class Tab { history, account };

    // `historyModel`: the history tab's own model, separate from the main window's.
    SettingsView(AuthClient& auth, AccountStore& account, std::function<void()> showSignIn, std::unique_ptr<HistoryViewModel> historyModel,
                 QWidget* parent = nullptr);

    Tab selection() const;
    void setSelection(Tab tab);
    HistoryView* historyView() const { return history_; }
    AccountSettingsForm* accountSettings() const { return account_; }
    QTabWidget* tabs() const { return tabs_; }

    QSize sizeHint() const override { return {640, 560}; }
    QSize minimumSizeHint() const override { return {520, 460}; }

private:
    QTabWidget* tabs_;
    HistoryView* history_;
    AccountSettingsForm* account_;
};

}  // namespace corvane
