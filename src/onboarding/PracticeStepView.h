#pragma once

#include <QStringList>
#include <QWidget>

#include "onboarding/OnboardingViewModel.h"

namespace corvane {

class CVLiftBadge;
class CVText;
class FilledBox;
class LabelButton;
class OnboardingStepPage;

// The practice step: a rough prompt shown as if selected in a notes app, and
// under it either the "Sharpen it" button (with the user's shortcut as key
// caps) or a miniature of the result panel that plays a canned improvement.
// Nothing is captured, sent or written: it follows the model's practice run.
class PracticeStepView : public QWidget {
    Q_OBJECT
public:
    PracticeStepView(OnboardingViewModel& model, const QStringList& keyCaps, QWidget* parent = nullptr);

    static QString roughPrompt() { return QStringLiteral("Build me a landing page"); }
    static QString improvedPrompt();

    LabelButton* sharpenButton() const { return sharpen_; }
    QWidget* idleArea() const { return idle_; }
    FilledBox* resultPanel() const { return panel_; }
    CVText* panelTitle() const { return panelTitle_; }
    CVText* panelHint() const { return panelHint_; }
    CVLiftBadge* liftBadge() const { return lift_; }
    QWidget* improvedBody() const { return improvedBody_; }
    QWidget* improvingBody() const { return improvingBody_; }

private:
    void refresh(bool animate);

    OnboardingViewModel& model_;
    OnboardingStepPage* page_;
    QWidget* idle_;
    LabelButton* sharpen_;
    FilledBox* panel_;
    CVText* panelTitle_;
    CVText* panelHint_;
    CVLiftBadge* lift_;
    QWidget* improvingBody_;
    QWidget* improvedBody_;
};

}  // namespace corvane
