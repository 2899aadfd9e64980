#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "EventWaits.h"
#include "OnboardingTestSupport.h"
#include "ShowCounter.h"
#include "QtTestSupport.h"
#include "core/Scheduler.h"
#include "design/Appearance.h"
#include "design/ClearScrollArea.h"
#include "design/FadeOutSnapshot.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/ShowcaseDots.h"
#include "onboarding/SignInShowcase.h"
#include "onboarding/SignInView.h"

using namespace corvane;

TEST(SignInShowcaseTest, TurnsEveryFourPointTwoSecondsWhileShown) {
    ScopedManualScheduler clock;
    SignInShowcase showcase;
    ASSERT_EQ(showcase.slides().size(), 3);
    EXPECT_EQ(showcase.slides()[1].app, u"Mail"_qs);
    EXPECT_FALSE(showcase.isTicking());
    showcase.resize(700, 600);
    showcase.show();

    // Just before and just after each turn at 4.2, 8.4 and 12.6 seconds.
    QList<int> seen;
    double elapsed = 0;
    for (int turn = 1; turn <= 3; ++turn) {
        clock.scheduler.advance(turn * SignInShowcase::turnSeconds - 0.1 - elapsed);
        EXPECT_EQ(showcase.index(), turn - 1) << "before turn " << turn;
        clock.scheduler.advance(0.2);
        elapsed = turn * SignInShowcase::turnSeconds + 0.1;
        seen << showcase.index();
        EXPECT_EQ(showcase.dots()->current(), showcase.index());
        EXPECT_TRUE(showcase.currentCard()->isVisible());
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 0}));

    // Hidden: no turns; shown again: the next turn is a full interval later.
    showcase.hide();
    EXPECT_FALSE(showcase.isTicking());
    clock.scheduler.advance(20);
    EXPECT_EQ(showcase.index(), 0);
    showcase.show();
    clock.scheduler.advance(4.1);
    EXPECT_EQ(showcase.index(), 0);
    clock.scheduler.advance(0.2);
    EXPECT_EQ(showcase.index(), 1);
    EXPECT_EQ(clock.scheduler.pendingCount(), 1);  // never two timers
}

TEST(SignInShowcaseTest, TheOldCardFadesOutWhileTheNewOneFadesIn) {
    ScopedManualScheduler clock;
    SignInShowcase showcase;
    showcase.resize(700, 600);
    showcase.show();
    ASSERT_TRUE(test::waitUntil([&] { return showcase.currentCard()->isVisible() && showcase.currentCard()->width() > 0; }));
    QWidget* first = showcase.currentCard();
    const QRect firstPlace(first->mapTo(first->parentWidget(), QPoint(0, 0)), first->size());
    clock.scheduler.advance(SignInShowcase::turnSeconds + 0.01);
    ASSERT_EQ(showcase.index(), 1);
    EXPECT_FALSE(first->isVisible());
    QPointer<FadeOutSnapshot> leaving = first->parentWidget()->findChild<FadeOutSnapshot*>();
    ASSERT_TRUE(leaving) << "the old card does not vanish at once";
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(leaving->geometry(), firstPlace);
    EXPECT_TRUE(test::waitUntil([&] { return leaving && leaving->opacity() < 1; }));
    EXPECT_TRUE(test::waitUntil([&] { return leaving.isNull(); })) << "gone once faded";
}

TEST(SignInViewTest, PanelKeepsItsWidthAndTheFormStartsEmpty) {
    ScopedManualScheduler clock;
    test::SignInBackend backend;
    SignInView view(*backend.auth);
    for (int width : {900, 1400}) {
        view.resize(width, 700);
        view.show();
        test::settle();
        EXPECT_EQ(view.panel()->width(), SignInView::panelWidth);
        EXPECT_EQ(view.showcase()->width(), width - SignInView::panelWidth);
    }
    EXPECT_EQ(view.form()->stage(), MagicLinkForm::Stage::email);
    EXPECT_EQ(view.form()->email(), QString());
    EXPECT_FALSE(view.form()->inlineError());
    EXPECT_EQ(SignInView::panelFill(true), QColor(20, 23, 29));
    EXPECT_EQ(SignInView::panelFill(false), QColor(Qt::white));
}

TEST(SignInViewTest, TabReachesEveryControlOfTheForm) {
    ScopedManualScheduler clock;
    test::SignInBackend backend;
    SignInView view(*backend.auth);
    view.resize(1100, 720);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.form()->emailField()->setText(QStringLiteral("ada@example.com"));  // the button opens
    QApplication::processEvents();
    const QList<QWidget*> controls = test::usableControls(&view);
    ASSERT_GE(controls.size(), 2);  // the e-mail field and its button at least
    const QList<QWidget*> round = test::tabRound(controls.constFirst());
    for (QWidget* control : controls)
        EXPECT_TRUE(round.contains(control)) << control->metaObject()->className() << " "
                                             << control->accessibleName().toStdString();
}

// In the main window the screen sits in a scroll area that shows a bar only
// on a screen too small for it. At the window's usual size no bar shows, not
// even for a frame, as each card comes in for the first time and fades in.
TEST(SignInViewTest, NoScrollBarFlashesAsACardComesIn) {
    ScopedManualScheduler clock;
    test::SignInBackend backend;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QScrollArea* area = clearScrollArea(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(area);
    auto* view = new SignInView(*backend.auth);
    setClearContent(area, view);
    window.resize(1100, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::waitUntil([&] { return !area->verticalScrollBar()->isVisible() && view->size() == area->viewport()->size(); }));
    test::ShowCounter verticalBar(area->verticalScrollBar());
    test::ShowCounter horizontalBar(area->horizontalScrollBar());
    // Each card comes in once, the first one back again at the end.
    for (int turn = 1; turn <= 3; ++turn) {
        SCOPED_TRACE(turn);
        clock.scheduler.advance(SignInShowcase::turnSeconds + 0.01);
        ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(view); }));
        test::settle();
        EXPECT_EQ(verticalBar.count, 0);
        EXPECT_EQ(horizontalBar.count, 0);
        // And the card still gets the whole height of its wrapped text.
        QWidget* card = view->showcase()->currentCard();
        EXPECT_GE(card->height(), card->heightForWidth(card->width()));
    }
}
