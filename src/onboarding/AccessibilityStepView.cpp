/*
 * Shows the permission step of the onboarding in one of two states: a granted notice, or a button
 * to open settings with extra help below it. The view does no checking of its own; it follows the
 * model's signals, and refresh() reads the state back from the model. The model is held by
 * reference and must outlive the view.
 */
#include "onboarding/AccessibilityStepView.h"

#include <QBoxLayout>

#include "design/GlassStyle.h"
#include "onboarding/LabelButton.h"
#include "onboarding/OnboardingStepPage.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/OnboardingViewModel.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;

AccessibilityStepView::AccessibilityStepView(OnboardingViewModel& model, std::function<void()> openSettings,
                                             QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* body = new QWidget;
    auto* bodyColumn = column(body, 12);
    granted_ = statusRow(QStringLiteral("checkmark.shield.fill"), greenRole(), QStringLiteral("Accessibility granted."));
    bodyColumn->addWidget(granted_, 0, Qt::AlignHCenter);

    notGranted_ = new QWidget(body);
    auto* notGrantedColumn = column(notGranted_, 12);
    open_ = new LabelButton(glass::glassProminentButtonStyle(), LabelButton::largePadding(), 6, notGranted_);
    // The stretch here and the one after the title keep the icon and the title centred together.
    open_->labelRow()->addStretch(1);
    open_->labelRow()->addWidget(new SymbolView(QStringLiteral("gearshape"), 13, FontWeight::Medium, open_->labelRole()));
    // Created empty because setLabelTitle below supplies the wording, including the ampersand that
    // marks the mnemonic.
    auto* openTitle = text(QString(), LabelButton::controlFont(), open_->labelRole());
    open_->labelRow()->addWidget(openTitle);
    open_->labelRow()->addStretch(1);
    open_->setLabelTitle(openTitle, QStringLiteral("Open &Settings…"));
    open_->setMaximumWidth(260);
    notGrantedColumn->addWidget(open_, 0, Qt::AlignHCenter);
    notGrantedColumn->addWidget(text(QStringLiteral("We re-check every second and continue on our own."), brandFont(11),
                                     CVText::secondaryStyle(), 1, Qt::AlignCenter),
                                0, Qt::AlignHCenter);
    help_ = new QWidget(notGranted_);
    help_->setMaximumWidth(360);
    auto* helpColumn = column(help_, 6);
    helpColumn->setContentsMargins(0, 4, 0, 0);
    helpColumn->addWidget(text(QStringLiteral("Still not advancing?"), brandFont(11, FontWeight::Semibold),
                               CVText::secondaryStyle(), 1, Qt::AlignCenter));
    helpColumn->addWidget(centred(centredParagraph(
        QStringLiteral("Quillory reads and writes text through X11. On a Wayland session it can't: sign out, choose "
                       "an X11 session at the login screen, then open Quillory again - the app re-checks every second."),
        brandFont(11), CVText::secondaryStyle(), 360)));
    notGrantedColumn->addWidget(centred(help_));
    bodyColumn->addWidget(notGranted_);

    auto* page = new OnboardingStepPage(
        QStringLiteral("lock.shield"), QStringLiteral("Grant Accessibility"),
        QStringLiteral("Quillory needs Accessibility permission to read the text you select and write the improved "
                       "prompt back."),
        body, 14, this);
    column(this, 0)->addWidget(page);

    // The click only runs the callback. The help appears later, when the model reports that
    // settings were opened.
    connect(open_, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) openSettings();
    });
    connect(&model_, &OnboardingViewModel::axGrantedChanged, this, &AccessibilityStepView::refresh);
    // refresh() comes first so that the help is already visible when its fade starts.
    connect(&model_, &OnboardingViewModel::didOpenSettingsChanged, this, [this](bool opened) {
        refresh();
        if (opened) fadeIn(help_, 250);
    });
    // The signals report changes only, so the state the model has now must be applied once by
    // hand.
    refresh();
}

// The notice and the settings group exclude each other. `help_` sits inside `notGranted_`, so even
// when it is set visible it shows only while permission is lacking.
void AccessibilityStepView::refresh() {
    granted_->setVisible(model_.isAxGranted());
    notGranted_->setVisible(!model_.isAxGranted());
    help_->setVisible(model_.didOpenSettings());
}

}  // namespace corvane
