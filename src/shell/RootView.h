#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/Task.h"

class QStackedLayout;

namespace corvane {

class AuthClient;
class HistoryViewModel;

// The content of the main window: the first run until it was finished once,
// then the sign-in page while nobody is signed in, else the signed-in shell.
// It owns the app's one history model and keeps it in step with the session:
// each signed-in user's kept list shows at once and is then loaded, sign-out
// forgets it, and every completed rewrite loads it again.
class RootView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { firstRun, signIn, shell };
    using HistoryModelFactory = std::function<std::unique_ptr<HistoryViewModel>()>;

    static constexpr const char* onboardingCompleteKey = "Corvane.onboardingComplete";

    // The app's: the shared session and a history model on the standard preferences.
    explicit RootView(QWidget* parent = nullptr);
    // `auth` must outlive the view; `makeHistoryModel` runs once, when the
    // model is first needed.
    RootView(AuthClient& auth, HistoryModelFactory makeHistoryModel, QWidget* parent = nullptr);
    ~RootView() override;

    Screen screen() const { return screen_; }
    QWidget* currentPage() const;

    // The model the signed-in shell shows; created on first use.
    HistoryViewModel& historyModel();

    // The first run's completion: stores the flag, which switches the screen.
    void completeOnboarding();

Q_SIGNALS:
    void screenChanged(corvane::RootView::Screen screen);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Screen route() const;
    void update(bool animated);
    QWidget* page(Screen screen);

    // Who is signed in, as far as the history is concerned; empty when signed out.
    QString sessionAccount() const;
    void followSession();
    // Cancels the running history task and starts it again for the session now published.
    void restartHistoryTask();
    void reloadHistoryOnRewrite();

    AuthClient& auth_;
    HistoryModelFactory makeHistoryModel_;
    std::unique_ptr<HistoryViewModel> historyModel_;
    QStackedLayout* stack_;
    QPointer<QWidget> pages_[3];
    Screen screen_ = Screen::firstRun;
    bool shown_ = false;

    bool historyTaskStarted_ = false;
    QString historyAccount_;
    CancelToken historyTask_;
};

}  // namespace corvane
