#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "capture/HotkeyBinding.h"
#include "onboarding/OnboardingViewModel.h"

class QKeyEvent;

namespace corvane {

class AuthClient;
class OnboardingFooter;
class OnboardingStepRail;

// The first-run window: the brand header, the rail of the five steps, the
// current step (welcome, accessibility, sign-in, practice, done) and the
// footer that moves between them. It keeps its own model for its life, reads
// the signed-in session and the saved main shortcut, and calls `onComplete`
// from the last step's "Open Quillory" only (the caller records that the
// first run is finished).
//
// While the practice step is on screen the app's main hotkey is set aside
// and the same combination, pressed inside this app, starts the practice
// run instead; when the step goes the hotkey is registered again.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    // What the window talks to; the defaults are the app's own.
    struct Environment {
        AuthClient* auth = nullptr;  // AuthClient::shared() when null
        OnboardingViewModel::TrustCheck trust = OnboardingViewModel::TrustCheck::system();
        std::function<void()> openSettings;  // openAccessibilitySettings() when empty
    };

    explicit OnboardingView(std::function<void()> onComplete, QWidget* parent = nullptr);
    OnboardingView(std::function<void()> onComplete, Environment environment, QWidget* parent = nullptr);
    ~OnboardingView() override;

    static constexpr int columnWidth = 580;

    OnboardingViewModel& model() const { return *model_; }
    const HotkeyBinding& binding() const { return binding_; }
    // The key caps of the saved shortcut ("Ctrl", "Alt", "Space").
    QStringList bindingKeyCaps() const { return binding_.keyCaps(); }

    // The footer's actions.
    void goBack();
    void goForward();
    bool canContinue() const;
    // The accessibility step's button: shows the help at once, then asks the
    // desktop.
    void openAccessibilitySettings();

    // Whether a key press is exactly the shortcut: its key and the four
    // modifiers (Ctrl, Alt, Shift, Super); other state such as Caps Lock or
    // the keypad flag is ignored.
    static bool matchesBinding(const QKeyEvent& event, const HotkeyBinding& binding);
    // The practice step's handler: true when the press started the practice
    // run and must go no further.
    bool handlePracticeKey(const QKeyEvent& event);
    bool isCapturingPracticeKeys() const { return capturing_; }

    QWidget* stepContent() const { return content_; }
    OnboardingStepRail* rail() const { return rail_; }
    OnboardingFooter* footer() const { return footer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stepChanged();
    void sessionChanged();
    void showStepContent();
    void refreshFooter();
    // Puts the focus, ring showing, on the control that takes the step's next key.
    void focusNextAction();
    void focusNextActionNow();
    void syncPracticeKeyCapture();
    void beginPracticeKeyCapture();
    void endPracticeKeyCapture();

    QPointer<OnboardingViewModel> model_;
    AuthClient& auth_;
    std::function<void()> onComplete_;
    std::function<void()> openSettings_;
    HotkeyBinding binding_;
    bool signedIn_ = false;
    bool capturing_ = false;

    OnboardingStepRail* rail_;
    QWidget* contentHolder_;
    QPointer<QWidget> content_;
    OnboardingFooter* footer_;
};

}  // namespace corvane
