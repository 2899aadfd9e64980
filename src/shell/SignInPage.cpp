/*
 * Runs sign-in in two steps on one page: request a code for an address, then submit the address
 * with the code. Both steps check their input, mark the page busy, wait for SessionBridge in a
 * task, show its error if there is one and become idle again. The page does not close itself after
 * a successful sign-in.
 */
#include "shell/SignInPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Task.h"
#include "shell/SessionBridge.h"

namespace corvane {

SignInPage::SignInPage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Sign in to Quillory"),
                      QStringLiteral("Enter your e-mail address; we send you a code to sign in with."), parent) {
    email_ = new QLineEdit(this);
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setAccessibleName(QStringLiteral("E-mail address"));
    sendCode_ = new QPushButton(QStringLiteral("Send code"), this);
    code_ = new QLineEdit(this);
    code_->setPlaceholderText(QStringLiteral("Code from the e-mail"));
    code_->setAccessibleName(QStringLiteral("Sign-in code"));
    // Enabled by the first code request that succeeds, and never disabled again by this page.
    code_->setEnabled(false);
    signIn_ = new QPushButton(QStringLiteral("Sign in"), this);
    signIn_->setEnabled(false);
    status_ = plainLabel(QString(), this);
    error_ = plainLabel(QString(), this);
    error_->setStyleSheet(QStringLiteral("color: #d70015;"));
    error_->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{email_, sendCode_, code_, signIn_, status_, error_})
        column()->addWidget(w);

    connect(sendCode_, &QPushButton::clicked, this, &SignInPage::requestCode);
    connect(email_, &QLineEdit::returnPressed, this, &SignInPage::requestCode);
    connect(signIn_, &QPushButton::clicked, this, &SignInPage::verifyCode);
    connect(code_, &QLineEdit::returnPressed, this, &SignInPage::verifyCode);
}

void SignInPage::setBusy(bool busy) {
    busy_ = busy;
    sendCode_->setEnabled(!busy);
    // After a failed first request, Send code comes back but Sign in stays off, because the code
    // field is still disabled.
    signIn_->setEnabled(!busy && code_->isEnabled());
}

void SignInPage::showError(const std::optional<QString>& text) {
    error_->setText(text.value_or(QString()));
    error_->setVisible(text.has_value());
}

void SignInPage::requestCode() {
    const QString address = email_->text().trimmed();
    // Return in a field gets here even while the buttons are disabled, so busy_ is what stops a
    // second request.
    if (busy_ || address.isEmpty()) return;
    setBusy(true);
    showError(std::nullopt);
    QPointer<SignInPage> self(this);
    startTask(this, [self, address]() -> QCoro::Task<> {
        const auto error = co_await SessionBridge::shared().requestEmailCode(address);
        // The page may have been deleted during the wait; none of its members may be touched then.
        if (!self) co_return;
        self->showError(error);
        if (!error) {
            self->code_->setEnabled(true);
            self->status_->setText(QStringLiteral("We sent a code to your inbox. Enter it below."));
            self->code_->setFocus();
        }
        // Runs after the code field was enabled, since setBusy reads that to decide whether Sign
        // in can be used.
        self->setBusy(false);
    });
}

void SignInPage::verifyCode() {
    const QString address = email_->text().trimmed();
    const QString code = code_->text().trimmed();
    // The texts are already trimmed, so a code of blanks counts as empty and sends nothing.
    if (busy_ || address.isEmpty() || code.isEmpty()) return;
    setBusy(true);
    showError(std::nullopt);
    QPointer<SignInPage> self(this);
    startTask(this, [self, address, code]() -> QCoro::Task<> {
        const auto error = co_await SessionBridge::shared().signInWithEmailCode(address, code);
        if (!self) co_return;
        self->showError(error);
        self->setBusy(false);
    });
}

}  // namespace corvane
