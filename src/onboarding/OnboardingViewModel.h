#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/Task.h"

namespace corvane {

// The state of the first-run window: the step on screen, whether the app is
// trusted for accessibility (re-checked once a second while the user grants
// it), the simulated practice rewrite, and whether the user opened the
// desktop settings from the window. Lives on the GUI thread; the window
// observes it through its signals, each emitted only when a value changes.
class OnboardingViewModel : public QObject {
    Q_OBJECT
public:
    enum class Step { welcome = 0, accessibility = 1, signIn = 2, practice = 3, done = 4 };
    enum class Practice { idle, improving, improved };

    static constexpr int stepCount = 5;
    // None outside 0...4.
    static std::optional<Step> stepFromRaw(int raw);
    static QString railTitle(Step step);
    // The step after `step`; none after done.
    static std::optional<Step> nextStep(Step step);

    // How trust is read: `isTrusted` without any prompt, `requestTrust` with
    // the desktop's prompt where there is one.
    struct TrustCheck {
        std::function<bool()> isTrusted;
        std::function<bool()> requestTrust;
        // The app's own checks (capture).
        static TrustCheck system();
    };

    // The practice run lasts this long before the canned result shows.
    static constexpr double practiceSeconds = 1.65;
    // Pause between two trust checks.
    static constexpr double pollInterval = 1.0;

    explicit OnboardingViewModel(TrustCheck trust = TrustCheck::system(), QObject* parent = nullptr);
    ~OnboardingViewModel() override;

    Step step() const { return step_; }
    void setStep(Step step);
    bool isAxGranted() const { return axGranted_; }
    void setAxGranted(bool granted);
    Practice practice() const { return practice_; }
    bool didOpenSettings() const { return didOpenSettings_; }
    void setDidOpenSettings(bool opened);

    // Asks for trust (with the prompt), then (re)starts the once-a-second
    // check: it follows the trust both ways, moves the accessibility step on
    // once trusted and ends there. Each start cancels the previous check.
    void startAccessibilityPolling();
    // Ends the running check, if any.
    void cancelAccessibilityPolling();
    bool isPolling() const { return pollToken_.has_value(); }

    // Starts the simulated rewrite: idle -> improving now, -> improved after
    // practiceSeconds. Runs once per model.
    void runPractice();
    // practice -> done; nothing on other steps.
    void skipPractice();

Q_SIGNALS:
    void stepChanged(corvane::OnboardingViewModel::Step step);
    void axGrantedChanged(bool granted);
    void practiceChanged(corvane::OnboardingViewModel::Practice practice);
    void didOpenSettingsChanged(bool opened);

private:
    void setPractice(Practice practice);

    TrustCheck trust_;
    Step step_ = Step::welcome;
    bool axGranted_ = false;
    Practice practice_ = Practice::idle;
    bool didOpenSettings_ = false;
    std::optional<CancelToken> pollToken_;
};

}  // namespace corvane
