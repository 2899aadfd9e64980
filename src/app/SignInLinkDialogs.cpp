#include "app/SignInLinkDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "account/SharedResult.h"
#include "design/BrandFont.h"

namespace corvane::SignInLinkDialogs {

namespace {

QMessageBox* makeBox(QWidget* parent, const char* name, const QString& text) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Quillory"));
    box->setFont(brandFont(13));  // the app's face, not the desktop's
    // Addresses and texts from outside are never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

}  // namespace

QCoro::Task<bool> confirmUnrequestedLink(QWidget* parent, std::optional<QString> email) {
    const QString question = email && !email->isEmpty()
                                 ? QStringLiteral("Sign in as %1?").arg(*email)
                                 : QStringLiteral("Sign in with this link?");
    QMessageBox* box = makeBox(parent, confirmationName, question);
    box->setIcon(QMessageBox::Question);
    box->setInformativeText(QStringLiteral(
        "This sign-in link was not requested from this app just now. Continue only if you asked for it yourself: "
        "whatever you rewrite afterwards goes to the account it names."));
    // The informative text is plain as well (setTextFormat covers only the main text).
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    // Alt+S and Alt+D answer from the keyboard; Return and Escape do not sign in.
    QPushButton* signIn = box->addButton(QStringLiteral("&Sign In"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("&Don't Sign In"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);

    SharedResult<bool> answer;
    QObject::connect(box, &QMessageBox::finished, box, [answer, box, signIn]() mutable {
        answer.set(box->clickedButton() == signIn);
    });
    QObject::connect(box, &QObject::destroyed, [answer]() mutable { answer.set(false); });
    box->open();
    box->raise();
    box->activateWindow();
    co_return co_await answer.wait();
}

void showRefusal(QWidget* parent, const QString& text) {
    QMessageBox* box = makeBox(parent, refusalName, text);
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
    box->raise();
    box->activateWindow();
}

}  // namespace corvane::SignInLinkDialogs
