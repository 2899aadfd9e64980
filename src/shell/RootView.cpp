#include "shell/RootView.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QStackedLayout>

#include "core/UserDefaults.h"
#include "shell/FirstRunPage.h"
#include "shell/SessionBridge.h"
#include "shell/ShellPage.h"
#include "shell/SignInPage.h"

namespace corvane {

RootView::RootView(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(onboardingCompleteKey)) update(true);
    });
    connect(&SessionBridge::shared(), &SessionBridge::sessionChanged, this, [this] { update(true); });
    update(false);
}

RootView::Screen RootView::route() const {
    if (!UserDefaults::standard().boolValue(QString::fromLatin1(onboardingCompleteKey), false)) return Screen::firstRun;
    if (!SessionBridge::shared().isSignedIn()) return Screen::signIn;
    return Screen::shell;
}

QWidget* RootView::currentPage() const { return stack_->currentWidget(); }

void RootView::completeOnboarding() { UserDefaults::standard().setBool(QString::fromLatin1(onboardingCompleteKey), true); }

QWidget* RootView::page(Screen screen) {
    auto& slot = pages_[int(screen)];
    if (!slot) {
        switch (screen) {
        case Screen::firstRun: slot = new FirstRunPage([this] { completeOnboarding(); }, this); break;
        case Screen::signIn: slot = new SignInPage(this); break;
        case Screen::shell: slot = new ShellPage(this); break;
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
    QWidget* incoming = page(next);
    stack_->setCurrentWidget(incoming);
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

}  // namespace corvane
