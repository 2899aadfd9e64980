/*
 * Puts up the prompts for a sign-in link without blocking the event loop. makeAlert() prepares an
 * alert that deletes itself on close and present() opens it in front; confirmUnrequestedLink()
 * then suspends until the alert's signals deliver an answer, while showRefusal() waits for
 * nothing.
 */
#include "app/SignInLinkDialogs.h"

#include <QPointer>

#include "account/SharedResult.h"
#include "design/CVAlert.h"

namespace corvane::SignInLinkDialogs {

namespace {

CVAlert* makeAlert(QWidget* parent, const char* name, const QString& title, const QString& message) {
    // The alert's texts are plain: addresses from a link are never read as markup.
    auto* alert = new CVAlert(title, message, parent);
    alert->setObjectName(QString::fromLatin1(name));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // With no parent there is no single window to block, so the whole application is blocked
    // instead.
    alert->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return alert;
}

void present(CVAlert* alert) {
    alert->open();
    alert->raise();
    alert->activateWindow();
}

}  // namespace

QCoro::Task<bool> confirmUnrequestedLink(QWidget* parent, std::optional<QString> email) {
    // An empty address counts as unknown, which avoids asking "Sign in as ?".
    const QString question = email && !email->isEmpty()
                                 ? QStringLiteral("Sign in as %1?").arg(*email)
                                 : QStringLiteral("Sign in with this link?");
    CVAlert* alert = makeAlert(
        parent, confirmationName, question,
        QStringLiteral("This sign-in link was not requested from this app just now. Continue only if you asked for it "
                       "yourself: whatever you rewrite afterwards goes to the account it names."));
    // Alt+S and Alt+D answer from the keyboard; Return and Escape do not sign in.
    CVButton* signIn = alert->addButton(QStringLiteral("&Sign In"), CVAlert::Role::normal);
    CVButton* cancel = alert->addButton(QStringLiteral("&Don't Sign In"), CVAlert::Role::cancel);
    alert->setDefaultButton(cancel);

    SharedResult<bool> answer;
    QObject::connect(alert, &QDialog::finished, alert, [answer, alert, signIn]() mutable {
        answer.set(alert->clickedButton() == signIn);
    });
    // Covers an alert destroyed without finishing, say along with its parent: without this the
    // awaiting caller would get no answer.
    QObject::connect(alert, &QObject::destroyed, [answer]() mutable { answer.set(false); });
    present(alert);
    co_return co_await answer.wait();
}

// The text goes in as the title, with an empty message below it.
void showRefusal(QWidget* parent, const QString& text) {
    CVAlert* alert = makeAlert(parent, refusalName, text, {});
    alert->setDefaultButton(alert->addButton(QStringLiteral("&OK"), CVAlert::Role::cancel));
    present(alert);
}

}  // namespace corvane::SignInLinkDialogs
