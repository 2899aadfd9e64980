#pragma once

#include <QWidget>

#include "onboarding/OnboardingViewModel.h"

namespace corvane {

class CVButton;
class CVText;
class LabelButton;

// The row under every first-run step: "Back" (or, on the welcome step, the
// time it takes) on the left; on the right "Skip practice" on the practice
// step, then "Get started" / "Continue", or "Open Quillory" on the last step.
class OnboardingFooter : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingFooter(QWidget* parent = nullptr);

    // Shows the buttons of `step`; the way forward is enabled by `canContinue`.
    void showStep(OnboardingViewModel::Step step, bool canContinue);

    CVButton* backButton() const { return back_; }
    QWidget* timeHint() const { return timeHint_; }
    CVButton* skipButton() const { return skip_; }
    LabelButton* forwardButton() const { return forward_; }
    CVText* forwardTitle() const { return forwardTitle_; }
    LabelButton* completeButton() const { return complete_; }

Q_SIGNALS:
    void backClicked();
    void forwardClicked();
    void skipClicked();
    void completeClicked();

private:
    CVButton* back_;
    QWidget* timeHint_;
    CVButton* skip_;
    LabelButton* forward_;
    CVText* forwardTitle_;
    LabelButton* complete_;
};

}  // namespace corvane
