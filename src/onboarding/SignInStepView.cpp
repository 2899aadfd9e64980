/*
 * Switches the step's body between the sign-in form and a signed-in line according to the session
 * of the AuthClient. The constructor builds the line and the page, then calls refresh, which runs
 * again on each sessionChanged. The form exists just while there is no session.
 */
#include "onboarding/SignInStepView.h"

#include <QBoxLayout>

#include "account/AuthClient.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingStepPage.h"
#include "onboarding/OnboardingStyle.h"

namespace corvane {

using namespace onboarding;

SignInStepView::SignInStepView(AuthClient& auth, QWidget* parent) : QWidget(parent), auth_(auth) {
    body_ = new QWidget;
    auto* bodyColumn = column(body_, 12);
    signedIn_ = statusRow(QStringLiteral("checkmark.circle.fill"), greenRole(), QString(), &signedInText_);
    bodyColumn->addWidget(signedIn_, 0, Qt::AlignHCenter);
    auto* page = new OnboardingStepPage(QStringLiteral("person.crop.circle"), QStringLiteral("Sign in"),
                                        QStringLiteral("Sign in to run your first rewrite."), body_, 14, this);
    column(this, 0)->addWidget(page);
    connect(&auth_, &AuthClient::sessionChanged, this, &SignInStepView::refresh);
    refresh();
}

MagicLinkForm* SignInStepView::form() const { return form_; }

QString SignInStepView::signedInText(const std::optional<QString>& email) {
    // An absent or empty address gives "Signed in as you."
    const QString who = email && !email->isEmpty() ? *email : QStringLiteral("you");
    return QStringLiteral("Signed in as %1.").arg(who);
}

void SignInStepView::refresh() {
    const auto& session = auth_.session();
    signedIn_->setVisible(session.has_value());
    if (session) {
        signedInText_->setText(signedInText(session->email));
        signedIn_->adjustSize();
        if (form_) {
            // Hidden at once because deleteLater waits for the event loop; a direct delete could
            // destroy the form while its own code is still on the call stack.
            form_->hide();
            form_->deleteLater();
        }
        // The QPointer would clear itself only on the real deletion. Cleared now, a sign-out
        // before that still gets a new form.
        form_ = nullptr;
        return;
    }
    // A session signal while still signed out keeps the present form and what was typed in it.
    if (form_) return;
    // A fresh form in its first stage.
    form_ = new MagicLinkForm(auth_, body_);
    form_->setMaximumWidth(320);
    form_->setMinimumWidth(320);
    body_->layout()->addWidget(form_);
    static_cast<QBoxLayout*>(body_->layout())->setAlignment(form_, Qt::AlignHCenter);
}

}  // namespace corvane
