/*
 * Puts together the full sign-in screen: a form panel of fixed width on the left and the showcase
 * on the right, which takes the remaining width. Sign-in itself is left to the MagicLinkForm,
 * which receives the AuthClient; this view keeps no session state. Refused sign-in links arrive
 * over the AppBus and are passed straight to the form.
 */
#include "onboarding/SignInView.h"

#include <QBoxLayout>
#include <QPainter>

#include "account/AuthClient.h"
#include "core/AppBus.h"
#include "design/AccessibleRoles.h"
#include "design/CVLogoMark.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/SignInShowcase.h"

namespace corvane {

using namespace onboarding;

namespace {

// The form panel, painted in the scheme of the moment.
class FormPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Asks for the scheme on each paint instead of storing a colour, so a repaint is enough to
    // follow a change.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), SignInView::panelFill(theme::currentScheme() == ColorScheme::Dark));
    }
};

}  // namespace

QColor SignInView::panelFill(bool dark) { return dark ? QColor(20, 23, 29) : QColor(Qt::white); }

// Delegates with the shared client; the other constructor takes the client to use from its caller.
SignInView::SignInView(QWidget* parent) : SignInView(AuthClient::shared(), parent) {}

SignInView::SignInView(AuthClient& auth, QWidget* parent) : QWidget(parent) {
    auto* layout = row(this, 0);
    panel_ = new FormPanel(this);
    panel_->setFixedWidth(panelWidth);
    auto* panelColumn = column(panel_, 0);
    // No top margin here: the brand row brings its own 48, and the 32 at the bottom belongs to the
    // legal line.
    panelColumn->setContentsMargins(36, 0, 36, 32);

    auto* brand = new QWidget(panel_);
    auto* brandRow = row(brand, 9);
    brandRow->setContentsMargins(0, 48, 0, 0);
    brandRow->addWidget(new CVLogoMark(20));
    brandRow->addWidget(text(QStringLiteral("Quillory"), scaledBrandFont(15, FontWeight::Semibold)));
    brandRow->addStretch(1);
    panelColumn->addWidget(brand);
    panelColumn->addSpacing(24);
    // This stretch and the equal one after the form share the spare height, which holds titles and
    // form midway between the brand and the legal line.
    panelColumn->addStretch(1);

    auto* titles = new QWidget(panel_);
    auto* titleColumn = column(titles, 8);
    titleColumn->setContentsMargins(0, 0, 0, 24);
    titleColumn->addWidget(
        accessibility::heading(text(QStringLiteral("Let's get you started"), scaledBrandFont(25, FontWeight::Bold))));
    titleColumn->addWidget(text(QStringLiteral("Sharpen any prompt before it reaches your AI."), scaledBrandFont(13.5),
                                CVText::secondaryStyle(), 0, Qt::AlignLeft | Qt::AlignTop));
    panelColumn->addWidget(titles);

    form_ = new MagicLinkForm(auth, panel_);
    panelColumn->addWidget(form_);
    panelColumn->addSpacing(24);
    panelColumn->addStretch(1);
    panelColumn->addWidget(text(QStringLiteral("By continuing you agree to our Terms of Service and Privacy Policy."),
                                scaledBrandFont(11), CVText::tertiaryStyle(), 0, Qt::AlignLeft | Qt::AlignTop));

    // Needs no start call, since its ticker follows its own show and hide events.
    showcase_ = new SignInShowcase(this);
    showcase_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(panel_);
    layout->addWidget(showcase_, 1);

    // A sign-in link refused while this screen is up: its reason goes where
    // the form's own errors show.
    connect(&AppBus::instance(), &AppBus::signInLinkRefused, form_, &MagicLinkForm::showError);
}

}  // namespace corvane
