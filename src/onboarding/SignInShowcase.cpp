/*
 * Shows the built-in example cards one at a time and turns them on a timer. The constructor makes
 * a card per slide, stacked in one column with a single card visible, so slides_, cards_ and the
 * dots share index_. Showing the widget starts the ticker and hiding it stops the ticker; each
 * tick schedules the next one and calls advanceSlide, which swaps the cards and moves the dots.
 */
#include "onboarding/SignInShowcase.h"

#include <QBoxLayout>

#include "design/CVWindowBackground.h"
#include "design/FadeOutSnapshot.h"
#include "onboarding/OnboardingStyle.h"
#include "onboarding/ShowcaseCard.h"
#include "onboarding/ShowcaseDots.h"

namespace corvane {

using namespace onboarding;

// The ids are created on each call, so two lists hold the same texts under different ids.
QList<SignInShowcase::Slide> SignInShowcase::builtInSlides() {
    auto slide = [](QString app, QString mark, QString before, QString after, int lift, QString caption) {
        return Slide{QUuid::createUuid(), std::move(app), std::move(mark), std::move(before), std::move(after), lift,
                     std::move(caption)};
    };
    return {
        slide(QStringLiteral("Cursor"), QStringLiteral("Cu"), QStringLiteral("make the search hook faster and less messy"),
              QStringLiteral("Refactor useSearchResults: extract the debounced query into a helper and memoize the "
                             "filter pipeline so it stops re-rendering on every keystroke."),
              58, QStringLiteral("Sharper code prompts, instantly")),
        slide(QStringLiteral("Mail"), QStringLiteral("✉"), QStringLiteral("email to landlord about the leak"),
              QStringLiteral("Draft a firm, polite email to my landlord about the recurring bathroom ceiling leak, "
                             "asking for a repair date this week."),
              41, QStringLiteral("Clearer writing in any app")),
        slide(QStringLiteral("Notion"), QStringLiteral("No"), QStringLiteral("summarize this doc for execs"),
              QStringLiteral("Summarize for an executive audience: one paragraph of context, the three key decisions "
                             "with trade-offs, and a single clear ask."),
              72, QStringLiteral("Rough notes become precise asks")),
    };
}

SignInShowcase::SignInShowcase(QWidget* parent) : QWidget(parent), slides_(builtInSlides()) {
    auto* background = new CVWindowBackground(this);
    // The background fills the whole widget, and the shortcut line, card area and dots are laid
    // out on it.
    column(this, 0)->addWidget(background);
    auto* layout = column(background, 22);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch(1);

    // The default shortcut, whatever the user has recorded.
    auto* line = new QWidget(background);
    auto* lineRow = row(line, 8);
    lineRow->addWidget(text(QStringLiteral("Select text"), scaledBrandFont(12), CVText::secondaryStyle()));
    lineRow->addWidget(keyCapRow({QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Space")}));
    lineRow->addWidget(text(QStringLiteral("get a sharper prompt"), scaledBrandFont(12), CVText::secondaryStyle()));
    layout->addWidget(line, 0, Qt::AlignHCenter);

    auto* cardArea = new QWidget(background);
    cardArea->setMaximumWidth(400 + 32);  // the card plus its shadow room
    // Its height is the current card's at the width it is given. Left to
    // its layout, its minimum would follow a card that comes in for the
    // first time laid out narrow for a moment, and pass that height on as
    // the screen's minimum: the main window's scroll bar flashed on.
    cardArea->setMinimumHeight(1);
    auto* cardStack = column(cardArea, 0);
    // Cards are added in slide order, which lets index_ address both lists.
    for (const Slide& slide : slides_) {
        auto* card = new ShowcaseCard(slide, cardArea);
        cardStack->addWidget(card);
        cards_.append(card);
    }
    auto* cardRow = new QHBoxLayout;
    // The card area takes the width first, up to its maximum of 432; what remains beyond that goes
    // to the two side stretches and centres it.
    cardRow->addStretch(0);
    cardRow->addWidget(cardArea, 1);
    cardRow->addStretch(0);
    layout->addLayout(cardRow);
    layout->addStretch(1);

    dots_ = new ShowcaseDots(int(slides_.size()), background);
    layout->addWidget(dots_, 0, Qt::AlignHCenter);

    // Hides every card but the first, as the column would otherwise show them one under another.
    for (int i = 0; i < cards_.size(); ++i) cards_[i]->setVisible(i == index_);
}

// Null when there is no card at index_, since value() gives a default for an index out of range.
QWidget* SignInShowcase::currentCard() const { return cards_.value(index_); }

// Cancels a pending turn first, so repeated calls never leave two timers running and the next turn
// is a full 4.2 seconds away.
void SignInShowcase::startTicker() {
    stopTicker();
    scheduleTick();
}

// Zero stands for no timer, which makes a second call do nothing and isTicking() false.
void SignInShowcase::stopTicker() {
    if (ticker_ == 0) return;
    Scheduler::current().cancel(ticker_);
    ticker_ = 0;
}

void SignInShowcase::scheduleTick() {
    ticker_ = Scheduler::current().schedule(turnSeconds, this, [this] {
        // The next turn is booked before the slide changes, so ticker_ already names the pending
        // timer and a stopTicker reached from advanceSlide would cancel that one, not the one that
        // has just fired.
        scheduleTick();
        advanceSlide();
    });
}

void SignInShowcase::advanceSlide() {
    // Also keeps the modulo below from dividing by zero.
    if (slides_.isEmpty()) return;
    // The old card fades out while the new one fades in.
    if (QWidget* leaving = cards_.value(index_)) FadeOutSnapshot::start(leaving, leaving->parentWidget(), 500);
    // With three slides the index runs 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0. A direct call
    // leaves a pending tick where it is.
    index_ = (index_ + 1) % int(slides_.size());
    for (int i = 0; i < cards_.size(); ++i) cards_[i]->setVisible(i == index_);
    fadeIn(cards_.value(index_), 500);
    dots_->setCurrent(index_);
}

void SignInShowcase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startTicker();
}

void SignInShowcase::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopTicker();
}

}  // namespace corvane
