#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace corvane {

// The content of the main window: the first run until it was finished once,
// then the sign-in page while nobody is signed in, else the signed-in shell.
class RootView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { firstRun, signIn, shell };

    static constexpr const char* onboardingCompleteKey = "Corvane.onboardingComplete";

    explicit RootView(QWidget* parent = nullptr);

    Screen screen() const { return screen_; }
    QWidget* currentPage() const;

    // The first run's completion: stores the flag, which switches the screen.
    void completeOnboarding();

Q_SIGNALS:
    void screenChanged(corvane::RootView::Screen screen);

private:
    Screen route() const;
    void update(bool animated);
    QWidget* page(Screen screen);

    QStackedLayout* stack_;
    QPointer<QWidget> pages_[3];
    Screen screen_ = Screen::firstRun;
    bool shown_ = false;
};

}  // namespace corvane
