/*
 * Stacks the icon, texts and an optional body in one column, with equal stretches above and below
 * that hold the group at mid-height; what the step does is left to the body it is given.
 */
#include "onboarding/OnboardingStepPage.h"

#include <QBoxLayout>

#include "design/AccessibleRoles.h"
#include "onboarding/IconTile.h"
#include "onboarding/OnboardingStyle.h"

namespace corvane {

using namespace onboarding;

OnboardingStepPage::OnboardingStepPage(const QString& symbolName, const QString& title, const QString& subtitle,
                                       QWidget* body, int spacing, QWidget* parent)
    : QWidget(parent), body_(body) {
    auto* layout = column(this, spacing);
    icon_ = new IconTile(symbolName, this);
    title_ = accessibility::heading(
        text(title, tracked(brandFont(26, FontWeight::Bold), -0.6), CVText::primaryStyle(), 1, Qt::AlignCenter));
    subtitle_ = centredParagraph(subtitle, brandFont(13.5), CVText::secondaryStyle(), 420);
    layout->addStretch(1);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(centred(subtitle_));
    // A null body is allowed: the page then ends at the subtitle, and body() returns null.
    if (body_) layout->addWidget(body_);
    layout->addStretch(1);
}

}  // namespace corvane
