/*
 * Drives the feedback window through its controller against a local fixture service and checks
 * which answers count as sent, when the panel closes and what stays in the editor. A test shows
 * the panel for a mode, sets text on the current view and sends it; the view's phase gives the
 * result, and the fixture's request list shows what went out. The controller can replace the view
 * or drop the window, so the tests ask it for the view anew. Where the close after a success
 * matters, a manual scheduler moves the time.
 */
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "core/HttpSession.h"
#include "core/Scheduler.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

class FeedbackWindowTest : public ::testing::Test {
protected:
    // The service URL is in the environment before a test shows a window, so its sends reach this
    // test's own fixture.
    void SetUp() override { qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8()); }
    void TearDown() override {
        controller.close();
        qunsetenv("QUILLORY_SERVICE_URL");
    }

    // Returns idle both when the view has gone during the wait and when a blank text was never
    // sent, so a test that expects success or failure fails in those cases too. The view is
    // fetched again on every poll because a close may drop it meanwhile.
    FeedbackView::Phase sendAndWait(const QString& text) {
        controller.view()->setMessage(text);
        controller.view()->send();
        test::waitUntil([&] {
            return controller.view() && controller.view()->phase() != FeedbackView::Phase::sending;
        });
        return controller.view() ? controller.view()->phase() : FeedbackView::Phase::idle;
    }

    // Declared before the controller, so it is destroyed after it and the service outlives the
    // window.
    FixtureService fixture;
    FeedbackWindowController controller;
};

TEST_F(FeedbackWindowTest, ReusesThePanelAndRebuildsOnlyForAnotherMode) {
    controller.show(FeedbackMode::feedback);
    FeedbackPanel* panel = controller.window();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(472, 372));
    // The typed text marks this view: it would be lost if the next show built a new one.
    controller.view()->setMessage(QStringLiteral("half typed"));

    controller.show(FeedbackMode::feedback);
    EXPECT_EQ(controller.window(), panel);
    EXPECT_EQ(controller.view()->message(), QStringLiteral("half typed"));

    // Another mode keeps the panel but gets a fresh view, so the draft is gone and the phase is
    // idle.
    controller.show(FeedbackMode::support);
    EXPECT_EQ(controller.window(), panel);
    EXPECT_EQ(controller.mode(), FeedbackMode::support);
    EXPECT_EQ(controller.view()->message(), QString());
    EXPECT_EQ(controller.view()->phase(), FeedbackView::Phase::idle);

    controller.close();
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_FALSE(controller.mode().has_value());
}

TEST_F(FeedbackWindowTest, EscapeClosesThePanel) {
    controller.show(FeedbackMode::feedback);
    QTest::keyClick(controller.window(), Qt::Key_Escape);
    EXPECT_EQ(controller.window(), nullptr);
}

TEST_F(FeedbackWindowTest, BlankMessageCannotBeSent) {
    controller.show(FeedbackMode::feedback);
    controller.view()->setMessage(QStringLiteral("  \n\t \n"));
    EXPECT_FALSE(controller.view()->sendButton()->isEnabled());
    controller.view()->send();
    EXPECT_EQ(controller.view()->phase(), FeedbackView::Phase::idle);
    // A send would leave over the network unseen: only time passing shows none does.
    QTest::qWait(50);
    EXPECT_EQ(fixture.count("/api/feedback"), 0);
}

TEST_F(FeedbackWindowTest, SendsTheTrimmedMessageWithoutAuthorizationAndClosesAfterSuccess) {
    ScopedManualScheduler clock;
    controller.show(FeedbackMode::support);
    EXPECT_EQ(sendAndWait(QStringLiteral("\n\n  The overlay is lovely.  \n")), FeedbackView::Phase::success);
    const auto requests = fixture.requests("/api/feedback");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].json(), (QJsonObject{{QStringLiteral("message"), QStringLiteral("The overlay is lovely.")}}));
    EXPECT_FALSE(requests[0].header("Authorization").has_value());
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");

    // The panel closes 2 s after the success: at 1.9 it is still there, and at 1.9 + 0.2 = 2.1 it
    // has gone.
    clock.scheduler.advance(1.9);
    EXPECT_NE(controller.window(), nullptr);
    clock.scheduler.advance(0.2);
    EXPECT_EQ(controller.window(), nullptr);
}

TEST_F(FeedbackWindowTest, APanelOpenedAgainIsNotClosedByTheEarlierSuccess) {
    ScopedManualScheduler clock;
    int answers = 0;
    // Counts finished replies on the shared manager, so the test can tell that an answer has
    // arrived even when its panel is already closed.
    QObject::connect(&HttpSession::shared().manager(), &QNetworkAccessManager::finished, &controller, [&] { ++answers; });
    // Closed after its success, and closed while its send was still out.
    for (const bool closeWhileSending : {false, true}) {
        SCOPED_TRACE(closeWhileSending);
        answers = 0;
        controller.show(FeedbackMode::support);
        if (closeWhileSending) {
            controller.view()->setMessage(QStringLiteral("first"));
            controller.view()->send();
            controller.close();
        } else {
            ASSERT_EQ(sendAndWait(QStringLiteral("first")), FeedbackView::Phase::success);
            controller.close();
        }
        controller.show(FeedbackMode::support);
        controller.view()->setMessage(QStringLiteral("my next draft"));
        // In the first round the answer was counted before the close; in the second it may arrive
        // only now, with the new panel open.
        ASSERT_TRUE(test::waitUntil([&] { return answers == 1; }));
        QCoreApplication::processEvents();
        // Past the earlier panel's 2 s.
        clock.scheduler.advance(2.5);
        ASSERT_NE(controller.window(), nullptr) << "the new panel stays open";
        EXPECT_EQ(controller.view()->message(), QStringLiteral("my next draft"));
        controller.close();
    }
}

TEST_F(FeedbackWindowTest, OnlyStatus200CountsAsSent) {
    for (int status : {201, 204, 400, 500}) {
        SCOPED_TRACE(status);
        // A 204 carries no body.
        fixture.scriptOnce("POST", "/api/feedback", FixtureService::json(status, std::string(status == 204 ? "" : "{}")));
        controller.show(FeedbackMode::feedback);
        EXPECT_EQ(sendAndWait(QStringLiteral("hello")), FeedbackView::Phase::failure);
        EXPECT_TRUE(controller.view()->failureLabel()->isVisibleTo(controller.view()));
        EXPECT_EQ(controller.view()->failureLabel()->text(), QStringLiteral("Failed to send \u2014 please try again."));
        // The kept draft and the enabled button let the user try again without typing the text
        // anew.
        EXPECT_EQ(controller.view()->message(), QStringLiteral("hello"));
        EXPECT_TRUE(controller.view()->sendButton()->isEnabled());
        controller.close();
    }
}

TEST_F(FeedbackWindowTest, NoAnswerAtAllIsAFailure) {
    const QByteArray url = QByteArray("http://127.0.0.1:1");
    // Replaces the fixture's URL with a port where no server is expected, so the request ends
    // without an HTTP status.
    qputenv("QUILLORY_SERVICE_URL", url);
    controller.show(FeedbackMode::feedback);
    EXPECT_EQ(sendAndWait(QStringLiteral("hello")), FeedbackView::Phase::failure);
}

}  // namespace

TEST_F(FeedbackWindowTest, TabInTheMessageMovesOnAndTypesNothing) {
    controller.show(FeedbackMode::feedback);
    // Keyboard focus is given only inside the active window, so the focus checks below need this
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    auto* editor = controller.view()->findChild<QPlainTextEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(editor, QStringLiteral("Hi"));
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(controller.view()->message(), QStringLiteral("Hi"));
    EXPECT_FALSE(editor->hasFocus());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), controller.window());
    // Going back one stop lands on the editor again, which shows that Tab moved exactly one stop.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_TRUE(editor->hasFocus());
}
