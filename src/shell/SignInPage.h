/*
 * Declares a sign-in page that hands out its two input fields, two buttons and two labels through
 * accessors, while the steps of requesting and verifying a code stay private.
 */
#pragma once

#include "shell/PlaceholderPage.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

// Stands for the sign-in screen: e-mail code sign-in and nothing else.
class SignInPage : public PlaceholderPage {
    Q_OBJECT
public:
    explicit SignInPage(QWidget* parent = nullptr);

    QLineEdit* emailField() const { return email_; }
    QLineEdit* codeField() const { return code_; }
    QPushButton* sendCodeButton() const { return sendCode_; }
    QPushButton* signInButton() const { return signIn_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* statusLabel() const { return status_; }

private:
    void requestCode();
    void verifyCode();
    void setBusy(bool busy);
    // Takes an optional, so a call can carry no text at all, which is distinct from an empty
    // string.
    void showError(const std::optional<QString>& text);

    QLineEdit* email_;
    QPushButton* sendCode_;
    QLineEdit* code_;
    QPushButton* signIn_;
    QLabel* status_;
    QLabel* error_;
    bool busy_ = false;
};

}  // namespace corvane
