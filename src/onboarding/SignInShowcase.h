#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

#include "core/Scheduler.h"

namespace corvane {

class ShowcaseDots;

// The decorative half of the sign-in screen: a line naming the default
// shortcut and, under it, one before-and-after example card at a time,
// turning to the next every 4.2 seconds while shown, with page dots at the
// bottom. Reads nothing of the user's and takes no input.
class SignInShowcase : public QWidget {
    Q_OBJECT
public:
    struct Slide {
        QUuid id;
        QString app;
        QString mark;
        QString before;
        QString after;
        int lift = 0;
        QString caption;
    };
    static QList<Slide> builtInSlides();
    static constexpr double turnSeconds = 4.2;

    explicit SignInShowcase(QWidget* parent = nullptr);

    const QList<Slide>& slides() const { return slides_; }
    int index() const { return index_; }
    bool isTicking() const { return ticker_ != 0; }
    // The card on screen.
    QWidget* currentCard() const;
    ShowcaseDots* dots() const { return dots_; }

    void startTicker();
    // A pending turn never comes after the showcase is gone.
    void stopTicker();
    // The next slide, after the last the first.
    void advanceSlide();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleTick();

    QList<Slide> slides_;
    int index_ = 0;
    Scheduler::TimerId ticker_ = 0;
    QList<QWidget*> cards_;
    ShowcaseDots* dots_;
};

}  // namespace corvane
