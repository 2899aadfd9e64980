// Errors and status changes in the main window and the feedback window reach
// a screen reader as AT-SPI announcements, the moment they show.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

#include "AccessibleTreeReader.h"
#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "core/Task.h"
#include "shell/MainShellView.h"
#include "shell/ShellPageFactories.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

class AnnouncementListener : public QObject {
    Q_OBJECT
public:
    QStringList texts;
public Q_SLOTS:
    void onAnnouncement(const QDBusMessage& message) {
        texts.append(message.arguments().value(3).value<QDBusVariant>().variant().toString());
    }
};

class ShellAnnouncementTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(test::accessibleBridgeOn);
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        ASSERT_TRUE(address.isValid()) << "no accessibility bus";
        QDBusConnection bus = QDBusConnection::connectToBus(address.value(), u"shell-announcements"_s);
        ASSERT_TRUE(bus.connect(QString(), QString(), u"org.a11y.atspi.Event.Object"_s, u"Announcement"_s, &listener,
                                SLOT(onAnnouncement(QDBusMessage))));
        // The bus takes the subscription in its own time: one announcement
        // sent and heard proves it is in place before anything is announced.
        QDBusMessage probe = QDBusMessage::createSignal(u"/org/a11y/atspi/accessible/root"_s,
                                                        u"org.a11y.atspi.Event.Object"_s, u"Announcement"_s);
        probe << QString() << 1 << 0 << QVariant::fromValue(QDBusVariant(u"listening"_s)) << QVariantMap();
        ASSERT_TRUE(bus.send(probe));
        ASSERT_TRUE(heard(u"listening"_s)) << "the listener hears no announcement";
        listener.texts.clear();
        // The bridge publishes once something has asked for the tree.
        test::readAccessibleTree(50);
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(u"shell-announcements"_s);
        ShellTest::TearDown();
    }
    bool heard(const QString& text) {
        return test::waitUntil([&] { return listener.texts.contains(text); });
    }
    AnnouncementListener listener;
};

}  // namespace

TEST_F(ShellAnnouncementTest, FeedbackFailureAndSuccessAreAnnounced) {
    FeedbackWindowController controller;
    fixture.scriptOnce("POST", "/api/feedback", test::FixtureService::json(500, std::string("{}")));
    controller.show(FeedbackMode::feedback);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.view()->setMessage(u"hello"_s);
    controller.view()->send();
    EXPECT_TRUE(heard(u"Failed to send \u2014 please try again."_s)) << listener.texts.join(u" | "_s).toStdString();
    controller.view()->send();
    EXPECT_TRUE(heard(u"Thanks for the feedback!"_s)) << listener.texts.join(u" | "_s).toStdString();
    controller.close();
}

TEST_F(ShellAnnouncementTest, AMemoriesErrorIsAnnouncedWhenItShows) {
    test::MemoriesEndpoint endpoint{fixture};
    endpoint.set({});
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    shell.resize(1100, 720);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    shell.select(MainSection::memories);
    ASSERT_TRUE(test::waitUntil([&] { return !memories->isLoading(); }, 20000));
    fixture.scriptOnce("PATCH", "/api/memories", test::FixtureService::json(500, std::string("{}")));
    startTask([&]() -> QCoro::Task<> { co_await memories->add(u"Spelling"_s, u"Answer in British English."_s, true); });
    ASSERT_TRUE(test::waitUntil([&] { return memories->inlineError().has_value(); }, 20000));
    EXPECT_TRUE(heard(*memories->inlineError())) << listener.texts.join(u" | "_s).toStdString();
}

#include "ShellAnnouncementTest.moc"
