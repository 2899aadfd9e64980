#pragma once

#include <QWidget>

#include <functional>

#include "core/Task.h"

class QLabel;

namespace corvane {

class AccountStore;
class AuthClient;
class CVButton;
class CVText;

// The settings window's account tab: who is signed in (or a way to sign in),
// the account store's last error, and a sign-out button. It follows the
// published session and the store's error, and asks the store to refresh the
// profile each time it is shown.
class AccountSettings : public QWidget {
    Q_OBJECT
public:
    // `showSignIn` opens the place where the user signs in (the main window).
    AccountSettings(AuthClient& auth, AccountStore& account, std::function<void()> showSignIn, QWidget* parent = nullptr);
    ~AccountSettings() override;

    QString signedInText() const;
    CVButton* signInButton() const { return signIn_; }
    CVButton* signOutButton() const { return signOut_; }
    // The error section; hidden while the store has no error.
    CVText* errorText() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshError();

    AuthClient& auth_;
    AccountStore& account_;
    std::function<void()> showSignIn_;
    QLabel* icon_ = nullptr;
    CVText* who_ = nullptr;
    CVButton* signIn_ = nullptr;
    CVText* error_ = nullptr;
    CVButton* signOut_ = nullptr;
    // The refresh started by the latest appearance; hiding cancels it.
    CancelToken appearance_;
};

}  // namespace corvane
