#pragma once

#include <QWidget>

namespace corvane {

class AccountStore;
class AuthClient;
class CVButton;
class CVText;
class InitialsAvatar;
class PageFrame;

// The account page: a profile card (initials, name, address), the session
// on this computer with a sign-out button, and the account store's error.
// It asks the store to refresh each time it is shown.
class CVAccountView : public QWidget {
    Q_OBJECT
public:
    CVAccountView(AuthClient& auth, AccountStore& account, QWidget* parent = nullptr);

    // The name from the store, else the one made from the e-mail address.
    QString profileName() const;

    QString initialsText() const;
    QString nameLineText() const;
    bool nameLineIsLoading() const;
    QString profileAddressText() const;
    QString sessionAddressText() const;
    std::optional<QString> errorText() const;
    CVButton* signOutButton() const { return signOut_; }

private:
    void refreshContent();

    AuthClient& auth_;
    AccountStore& account_;
    InitialsAvatar* avatar_ = nullptr;
    CVText* name_ = nullptr;
    CVText* profileAddress_ = nullptr;
    CVText* sessionAddress_ = nullptr;
    CVButton* signOut_ = nullptr;
    CVText* error_ = nullptr;
};

}  // namespace corvane
