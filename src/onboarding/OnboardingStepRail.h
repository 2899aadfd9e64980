#pragma once

#include <QWidget>

#include "onboarding/OnboardingViewModel.h"

namespace corvane {

// The rail of the five first-run steps: a numbered bubble and the step's
// title each, joined by faint connectors. Steps before the current one show
// a checkmark, the current one is filled with the accent colour and glows.
class OnboardingStepRail : public QWidget {
    Q_OBJECT
public:
    enum class State { done, current, upcoming };

    explicit OnboardingStepRail(QWidget* parent = nullptr);

    OnboardingViewModel::Step current() const { return current_; }
    void setCurrent(OnboardingViewModel::Step step);
    static State stateOf(OnboardingViewModel::Step step, OnboardingViewModel::Step current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal itemWidth(OnboardingViewModel::Step step) const;

    OnboardingViewModel::Step current_ = OnboardingViewModel::Step::welcome;
};

}  // namespace corvane
