#include "shell/RootView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedLayout>

#include "account/AuthClient.h"
#include "core/AppBus.h"
#include "core/UserDefaults.h"
#include "data/HistoryViewModel.h"
#include "design/FadeOutSnapshot.h"
#include "design/FocusRing.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/SignInView.h"
#include "shell/MainShellView.h"
#include "shell/feedback/FeedbackWindowController.h"
#include "shell/ShellPageFactories.h"

namespace corvane {

using namespace Qt::StringLiterals;

namespace {

// One run of the history task: with a session, the user's kept list first,
// then the service's.
QCoro::Task<> loadHistoryForSession(QPointer<RootView> view, CancelToken cancel) {
    if (!view || cancel.isCancelled()) co_return;
    QPointer<HistoryViewModel> model(&view->historyModel());
    model->hydrateFromCache();
    co_await model->load(cancel);
}

QCoro::Task<> reloadHistory(QPointer<HistoryViewModel> model) {
    if (model) co_await model->load();
}

}  // namespace

RootView::RootView(QWidget* parent)
    : RootView(AuthClient::shared(),
               [] { return std::make_unique<HistoryViewModel>(HistoryViewModel::defaultServices(), UserDefaults::standard()); },
               parent) {}

RootView::RootView(AuthClient& auth, HistoryModelFactory makeHistoryModel, QWidget* parent)
    : QWidget(parent), auth_(auth), makeHistoryModel_(std::move(makeHistoryModel)) {
    stack_ = new QStackedLayout(this);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(onboardingCompleteKey)) update(true);
    });
    historyAccount_ = sessionAccount();
    connect(&auth_, &AuthClient::sessionChanged, this, &RootView::followSession);
    connect(&AppBus::instance(), &AppBus::rewriteCompleted, this, &RootView::reloadHistoryOnRewrite);
    update(false);
}

RootView::~RootView() { historyTask_.cancel(); }

HistoryViewModel& RootView::historyModel() {
    if (!historyModel_) historyModel_ = makeHistoryModel_();
    return *historyModel_;
}

RootView::Screen RootView::route() const {
    if (!UserDefaults::standard().boolValue(QString::fromLatin1(onboardingCompleteKey), false)) return Screen::firstRun;
    if (!auth_.isSignedIn()) return Screen::signIn;
    return Screen::shell;
}

QWidget* RootView::currentPage() const { return stack_->currentWidget(); }

void RootView::completeOnboarding() { UserDefaults::standard().setBool(QString::fromLatin1(onboardingCompleteKey), true); }

QWidget* RootView::page(Screen screen) {
    auto& slot = pages_[int(screen)];
    if (!slot) {
        switch (screen) {
        case Screen::firstRun: slot = new OnboardingView([this] { completeOnboarding(); }, this); break;
        case Screen::signIn: slot = new SignInView(auth_, this); break;
        case Screen::shell:
            slot = new MainShellView(historyModel(), MainShellView::Services::live([] {
                FeedbackWindowController::shared().show(FeedbackMode::support);
            }), shellPages(), this);
            break;
        }
        stack_->addWidget(slot);
    }
    return slot;
}

void RootView::update(bool animated) {
    const Screen next = route();
    if (shown_ && next == screen_) return;
    const bool changed = shown_;
    screen_ = next;
    shown_ = true;
    QWidget* outgoing = changed ? stack_->currentWidget() : nullptr;
    QWidget* incoming = page(next);
    // The focus on the screen that goes (the first run's "Open Quillory")
    // goes on to where the shell's page starts, not to the next control the
    // stack happens to find; the ring shows there if it showed before.
    QWidget* focused = window()->focusWidget();
    const bool focusLeaves = outgoing && outgoing != incoming && focused && outgoing->isAncestorOf(focused);
    const bool ring = focusLeaves && focusRing::showsInItsWindow(focused);
    // The screen that goes fades out (0.3 s) over the one that comes in.
    if (animated && outgoing && outgoing != incoming && isVisible()) FadeOutSnapshot::start(outgoing, this, 300);
    stack_->setCurrentWidget(incoming);
    if (auto* shell = qobject_cast<MainShellView*>(incoming); shell && focusLeaves) shell->focusPage(ring);
    // The sign-in screen and the shell live for one stretch each: the next
    // sign-out shows an empty form on the showcase's first slide, the next
    // sign-in a fresh shell (its section, popovers and sheets back to their
    // first state).
    for (Screen leaving : {Screen::signIn, Screen::shell}) {
        QPointer<QWidget>& slot = pages_[int(leaving)];
        if (leaving == next || !slot) continue;
        stack_->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
        slot = nullptr;
    }
    if (animated && changed && isVisible()) {
        // Cross-fade of 0.3 s: the incoming screen fades in over the same place.
        auto* effect = new QGraphicsOpacityEffect(incoming);
        incoming->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", incoming);
        fade->setDuration(300);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(fade, &QPropertyAnimation::finished, incoming, [incoming] { incoming->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (changed) Q_EMIT screenChanged(next);
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (historyTaskStarted_) return;
    historyTaskStarted_ = true;
    restartHistoryTask();
}

QString RootView::sessionAccount() const {
    const auto& session = auth_.session();
    if (!session) return {};
    if (session->hasUserId()) return session->userId;
    if (session->email && !session->email->isEmpty()) return *session->email;
    return u"(signed in)"_s;
}

void RootView::followSession() {
    update(true);
    const QString account = sessionAccount();
    if (account == historyAccount_) return;  // a refreshed token of the same user
    const bool wasSignedIn = !historyAccount_.isEmpty();
    historyAccount_ = account;
    // Signing out forgets the list and its snapshot. So does a sign-in of
    // another user over a present session (a sign-in link opened while signed
    // in): the previous user's rewrites must not stay on screen for the next.
    if (account.isEmpty() || wasSignedIn) historyModel().reset();
    if (historyTaskStarted_) restartHistoryTask();
}

void RootView::restartHistoryTask() {
    historyTask_.cancel();
    historyTask_ = CancelToken{};
    if (!auth_.isSignedIn()) return;
    startTask(this, [view = QPointer<RootView>(this), cancel = historyTask_] { return loadHistoryForSession(view, cancel); });
}

void RootView::reloadHistoryOnRewrite() {
    if (!auth_.isSignedIn()) return;
    // Each completed rewrite starts its own load, which runs to its end.
    startTask(this, [model = QPointer<HistoryViewModel>(&historyModel())] { return reloadHistory(model); });
}

}  // namespace corvane
