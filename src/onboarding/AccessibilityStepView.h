#pragma once

#include <QWidget>

#include <functional>

namespace corvane {

class CVText;
class LabelButton;
class OnboardingViewModel;

// The accessibility step: "Granted" once the app may read and write other
// applications' text; otherwise the button that turns desktop accessibility
// on and opens its settings, the note that the app re-checks every second,
// and, once the user has pressed the button, help for a check that never
// passes.
class AccessibilityStepView : public QWidget {
    Q_OBJECT
public:
    AccessibilityStepView(OnboardingViewModel& model, std::function<void()> openSettings, QWidget* parent = nullptr);

    QWidget* grantedRow() const { return granted_; }
    LabelButton* openSettingsButton() const { return open_; }
    QWidget* notGrantedBox() const { return notGranted_; }
    QWidget* helpBlock() const { return help_; }

private:
    void refresh();

    OnboardingViewModel& model_;
    QWidget* granted_;
    QWidget* notGranted_;
    LabelButton* open_;
    QWidget* help_;
};

}  // namespace corvane
