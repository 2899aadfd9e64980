#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace corvane {

class AccountStore;
class AuthClient;
class CVButton;
class CVText;
class SymbolView;

// The account form of the settings window: who is signed in (or a way to
// sign in), the account store's error, and sign-out. It asks the store to
// refresh each time it is shown. The account page runs the same steps.
class AccountSettingsForm : public QWidget {
    Q_OBJECT
public:
    // `showMainWindow` brings up the main window, where the user signs in.
    AccountSettingsForm(AuthClient& auth, AccountStore& account, std::function<void()> showMainWindow,
                        QWidget* parent = nullptr);

    // Runs `step` in a task of its own on the GUI thread; nothing waits for it.
    static void startMainActorTask(std::function<QCoro::Task<>()> step);
    // Signs out; the session is gone when it returns.
    static QCoro::Task<> signOutAction(QPointer<AuthClient> auth);
    // The appearance step: the store refreshes at most once per session.
    static QCoro::Task<> refreshOnAppear(QPointer<AccountStore> account);

    QString signedInText() const;
    bool showsSignInButton() const;
    // The error line's text, when the error section is shown.
    std::optional<QString> errorText() const;
    CVButton* signInButton() const { return signIn_; }
    CVButton* signOutButton() const { return signOut_; }
    // The error section; hidden while the store has no error.
    QWidget* errorSection() const { return errorSection_; }

private:
    void updateSession();
    void updateError();

    AuthClient& auth_;
    AccountStore& account_;
    std::function<void()> showMainWindow_;
    SymbolView* icon_ = nullptr;
    CVText* who_ = nullptr;
    CVButton* signIn_ = nullptr;
    QWidget* errorSection_ = nullptr;
    CVText* error_ = nullptr;
    CVButton* signOut_ = nullptr;
};

}  // namespace corvane
