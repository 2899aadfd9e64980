/*
 * Keeps the first-run window's step, accessibility trust, settings flag and practice run, and
 * emits a signal when one of them takes a new value. Trust is watched by a coroutine that reads
 * the check, writes the result into the model, moves the accessibility step on to sign-in and then
 * ends. A cancel token in pollToken_ ties model and coroutine together: starting again, cancelling
 * or destroying the model cancels it. The practice run is one delayed call on the scheduler.
 */
#include "onboarding/OnboardingViewModel.h"

#include <QPointer>

#include "capture/AccessibilityCapture.h"
#include "core/Scheduler.h"

namespace corvane {
namespace {

using Step = OnboardingViewModel::Step;

// One trust check per pass; the first pass runs at once. The model is held
// weakly: once it is gone the check stops as soon as trust is found or the
// model's end cancels the token.
QCoro::Task<> pollTrust(QPointer<OnboardingViewModel> model, std::function<bool()> isTrusted, CancelToken token,
                        std::function<void()> finished) {
    for (;;) {
        // Looked at again after each sleep, so a check cancelled during the pause ends without
        // another trust read or write to the model.
        if (token.isCancelled()) co_return;
        const bool trusted = isTrusted();
        if (model) {
            model->setAxGranted(trusted);
            if (trusted) {
                // A user who has already left the accessibility step is not moved; the grant is
                // still recorded.
                if (model->step() == Step::accessibility) model->setStep(Step::signIn);
                finished();
                co_return;
            }
        } else if (trusted) {
            co_return;
        }
        co_await Scheduler::current().sleep(OnboardingViewModel::pollInterval, token);
    }
}

}  // namespace

std::optional<OnboardingViewModel::Step> OnboardingViewModel::stepFromRaw(int raw) {
    // With five steps, 0 to 4 pass and 5 gives none, which is how nextStep ends after done (4 + 1
    // = 5).
    if (raw < 0 || raw >= stepCount) return std::nullopt;
    return static_cast<Step>(raw);
}

QString OnboardingViewModel::railTitle(Step step) {
    switch (step) {
    case Step::welcome: return QStringLiteral("Welcome");
    case Step::accessibility: return QStringLiteral("Access");
    case Step::signIn: return QStringLiteral("Sign in");
    case Step::practice: return QStringLiteral("Practice");
    case Step::done: return QStringLiteral("Done");
    }
    return {};
}

std::optional<OnboardingViewModel::Step> OnboardingViewModel::nextStep(Step step) {
    return stepFromRaw(static_cast<int>(step) + 1);
}

OnboardingViewModel::TrustCheck OnboardingViewModel::TrustCheck::system() {
    return {[] { return isAccessibilityTrusted(); }, [] { return requestAccessibilityTrust(); }};
}

// The first reading goes through trust_, since the parameter has been moved from by then; this
// relies on trust_ being declared before axGranted_. A missing check counts as not trusted.
OnboardingViewModel::OnboardingViewModel(TrustCheck trust, QObject* parent)
    : QObject(parent), trust_(std::move(trust)), axGranted_(trust_.isTrusted ? trust_.isTrusted() : false) {}

OnboardingViewModel::~OnboardingViewModel() { cancelAccessibilityPolling(); }

void OnboardingViewModel::setStep(Step step) {
    if (step_ == step) return;
    step_ = step;
    Q_EMIT stepChanged(step);
}

void OnboardingViewModel::setAxGranted(bool granted) {
    if (axGranted_ == granted) return;
    axGranted_ = granted;
    Q_EMIT axGrantedChanged(granted);
}

void OnboardingViewModel::setDidOpenSettings(bool opened) {
    if (didOpenSettings_ == opened) return;
    didOpenSettings_ = opened;
    Q_EMIT didOpenSettingsChanged(opened);
}

void OnboardingViewModel::setPractice(Practice practice) {
    if (practice_ == practice) return;
    practice_ = practice;
    Q_EMIT practiceChanged(practice);
}

void OnboardingViewModel::startAccessibilityPolling() {
    if (trust_.requestTrust) trust_.requestTrust();
    cancelAccessibilityPolling();
    // A token per start lets finished tell its own check from a later one, so an old check cannot
    // clear the handle of its successor.
    const CancelToken token;
    pollToken_ = token;
    QPointer<OnboardingViewModel> self(this);
    auto isTrusted = trust_.isTrusted ? trust_.isTrusted : std::function<bool()>([] { return false; });
    // Forgets the handle once this check has ended by itself.
    auto finished = [self, token] {
        if (self && self->pollToken_ && *self->pollToken_ == token) self->pollToken_.reset();
    };
    startTask([self, isTrusted, token, finished] { return pollTrust(self, isTrusted, token, finished); });
}

void OnboardingViewModel::cancelAccessibilityPolling() {
    if (!pollToken_) return;
    // Copied before the reset destroys the stored token; isPolling() is already false when
    // cancel() runs.
    const CancelToken token = *pollToken_;
    pollToken_.reset();
    token.cancel();
}

void OnboardingViewModel::runPractice() {
    if (practice_ != Practice::idle) return;
    setPractice(Practice::improving);
    Scheduler::current().schedule(practiceSeconds, this, [this] {
        if (practice_ == Practice::improving) setPractice(Practice::improved);
    });
}

void OnboardingViewModel::skipPractice() {
    if (step_ == Step::practice) setStep(Step::done);
}

}  // namespace corvane
