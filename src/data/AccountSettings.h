#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace corvane {

class AuthClient;
class CVButton;
class CVText;

// The settings window's account tab: who is signed in (or a way to sign in)
// and a sign-out button, following the published session.
class AccountSettings : public QWidget {
    Q_OBJECT
public:
    // `showSignIn` opens the place where the user signs in (the main window).
    AccountSettings(AuthClient& auth, std::function<void()> showSignIn, QWidget* parent = nullptr);

    QString signedInText() const;
    CVButton* signInButton() const { return signIn_; }
    CVButton* signOutButton() const { return signOut_; }

private:
    void refresh();

    AuthClient& auth_;
    std::function<void()> showSignIn_;
    QLabel* icon_ = nullptr;
    CVText* who_ = nullptr;
    CVButton* signIn_ = nullptr;
    CVButton* signOut_ = nullptr;
};

}  // namespace corvane
