/*
 * Creates all its controls once and afterwards only shows, hides, enables or relabels them as the
 * step changes. Clicks leave as the footer's own signals, so it does not decide which step comes
 * next. Its owner calls showStep when the step or the right to continue changes; the constructor
 * calls it once itself, so the row starts in the welcome state.
 */
#include "onboarding/OnboardingFooter.h"

#include <QBoxLayout>

#include "design/CVButton.h"
#include "design/GlassStyle.h"
#include "onboarding/LabelButton.h"
#include "onboarding/OnboardingStyle.h"
#include "design/SymbolView.h"

namespace corvane {

using namespace onboarding;
using Step = OnboardingViewModel::Step;

namespace {

// A prominent large button: a title and a trailing symbol (10 bold), 5 apart.
LabelButton* prominent(const QString& title, const QString& symbol, CVText** titleOut, QWidget* parent) {
    auto* button = new LabelButton(glass::glassProminentButtonStyle(), LabelButton::largePadding(), 5, parent);
    // The label starts empty: the title goes in through setLabelTitle below, the same call
    // showStep uses to rename the button.
    auto* label = text(QString(), LabelButton::controlFont(), button->labelRole());
    button->labelRow()->addWidget(label);
    button->labelRow()->addWidget(new SymbolView(symbol, 10, FontWeight::Bold, button->labelRole()));
    button->setLabelTitle(label, title);
    // Only a caller that renames the button later needs its label; one with a fixed title passes
    // null.
    if (titleOut) *titleOut = label;
    return button;
}

}  // namespace

OnboardingFooter::OnboardingFooter(QWidget* parent) : QWidget(parent) {
    auto* layout = row(this, 6);
    layout->setContentsMargins(0, 16, 0, 16);

    back_ = new CVButton(glass::glassButtonStyle(), QStringLiteral("&Back"), this);
    back_->setFont(LabelButton::controlFont());
    back_->setContentPadding(QMargins(2, 0, 2, 0));
    back_->setFocusPolicy(Qt::StrongFocus);

    timeHint_ = new QWidget(this);
    auto* hint = row(timeHint_, 4);
    hint->addWidget(new SymbolView(QStringLiteral("clock"), 11, FontWeight::Regular, CVText::secondaryStyle()));
    hint->addWidget(text(QStringLiteral("Takes about 30 seconds"), brandFont(11), CVText::secondaryStyle()));

    skip_ = new CVButton(CVProminentButtonStyle{}, QStringLiteral("S&kip practice"), this);
    skip_->setFont(brandFont(12));
    skip_->setForeground(CVText::secondaryStyle());
    skip_->setContentPadding(QMargins(0, 0, 4, 0));
    skip_->setFocusPolicy(Qt::StrongFocus);

    forward_ = prominent(QStringLiteral("&Continue"), QStringLiteral("chevron.right"), &forwardTitle_, this);
    complete_ = prominent(QStringLiteral("&Open Quillory"), QStringLiteral("arrow.right"), nullptr, this);

    layout->addWidget(back_);
    layout->addWidget(timeHint_);
    // Takes up the spare width, which keeps Back or the time hint on the left and the rest on the
    // right. Hidden widgets take no room in a Qt layout, so one fixed order serves all steps.
    layout->addStretch(1);
    layout->addWidget(skip_);
    layout->addWidget(forward_);
    layout->addWidget(complete_);

    connect(back_, &QAbstractButton::clicked, this, &OnboardingFooter::backClicked);
    connect(skip_, &QAbstractButton::clicked, this, &OnboardingFooter::skipClicked);
    connect(forward_, &QAbstractButton::clicked, this, &OnboardingFooter::forwardClicked);
    connect(complete_, &QAbstractButton::clicked, this, &OnboardingFooter::completeClicked);
    // Has to come last, since it uses every control made above.
    showStep(Step::welcome, true);
}

void OnboardingFooter::showStep(Step step, bool canContinue) {
    back_->setVisible(step != Step::welcome);
    timeHint_->setVisible(step == Step::welcome);
    skip_->setVisible(step == Step::practice);
    // Opposite conditions, so exactly one of the two large buttons shows: practice has Back, Skip
    // practice and Continue, while done has Back and Open Quillory.
    forward_->setVisible(step != Step::done);
    complete_->setVisible(step == Step::done);
    forward_->setLabelTitle(forwardTitle_, step == Step::welcome ? QStringLiteral("&Get started") : QStringLiteral("&Continue"));
    forward_->setEnabled(canContinue);
}

}  // namespace corvane
