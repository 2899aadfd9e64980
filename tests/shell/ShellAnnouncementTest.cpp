// Errors and status changes in the main window and the feedback window reach
// a screen reader as AT-SPI announcements, the moment they show.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

#include "AccessibleTreeReader.h"
#include "AnnouncementProbe.h"
#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "core/Task.h"
#include "onboarding/MagicLinkForm.h"
#include "pages/CVPromptEngineeringView.h"
#include "pages/PromptOption.h"
#include "shell/MainShellView.h"
#include "shell/ShellPageFactories.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Keeps the text of each announcement signal in arrival order. Q_OBJECT is needed because the bus
// connection names the slot through SLOT(), and it is also why the .moc file is included at the
// end.
class AnnouncementListener : public QObject {
    Q_OBJECT
public:
    QStringList texts;
public Q_SLOTS:
    void onAnnouncement(const QDBusMessage& message) {
        // An AT-SPI object event carries its payload in the fourth argument, wrapped in a D-Bus
        // variant, so it is unwrapped twice. A message with fewer arguments adds an empty string
        // instead of reading past the end.
        texts.append(message.arguments().value(3).value<QDBusVariant>().variant().toString());
    }
};

class ShellAnnouncementTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A fatal failure here or below skips the test body, though TearDown still runs.
        ASSERT_TRUE(test::accessibleBridgeOn);
        // Accessibility events travel on a bus of their own. The session bus is only asked for its
        // address.
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        ASSERT_TRUE(address.isValid()) << "no accessibility bus";
        QDBusConnection bus = QDBusConnection::connectToBus(address.value(), u"shell-announcements"_s);
        // Empty service and path match any sender and any object, so the main window, the feedback
        // window and the sign-in form all reach the same listener.
        ASSERT_TRUE(bus.connect(QString(), QString(), u"org.a11y.atspi.Event.Object"_s, u"Announcement"_s, &listener,
                                SLOT(onAnnouncement(QDBusMessage))));
        // Checks the route from bus to listener first, so that a later silence points at the
        // window under test. The texts are cleared afterwards to keep the probe out of the
        // results.
        ASSERT_TRUE(test::announcementsReachListener(bus, [&](const QString& text) { return listener.texts.contains(text); }))
            << "the listener hears no announcement";
        listener.texts.clear();
        // The bridge publishes once something has asked for the tree.
        test::readAccessibleTree(50);
    }
    void TearDown() override {
        // Qt holds the connection under this name after SetUp's local handle is gone. Without the
        // disconnect, the next connectToBus with the name would get the old connection back.
        QDBusConnection::disconnectFromBus(u"shell-announcements"_s);
        ShellTest::TearDown();
    }
    bool heard(const QString& text) {
        // Signals arrive through the event loop, hence the wait. The whole string must match, and
        // anything heard since the last clear counts.
        return test::waitUntil([&] { return listener.texts.contains(text); });
    }
    AnnouncementListener listener;
};

}  // namespace

TEST_F(ShellAnnouncementTest, FeedbackFailureAndSuccessAreAnnounced) {
    FeedbackWindowController controller;
    // Only the first send meets the 500; the second send below is expected to succeed.
    fixture.scriptOnce("POST", "/api/feedback", test::FixtureService::json(500, std::string("{}")));
    controller.show(FeedbackMode::feedback);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.view()->setMessage(u"hello"_s);
    controller.view()->send();
    EXPECT_TRUE(heard(u"Failed to send \u2014 please try again."_s)) << listener.texts.join(u" | "_s).toStdString();
    // The message is not set again, so this retry depends on the view still holding "hello" after
    // the failure.
    controller.view()->send();
    EXPECT_TRUE(heard(u"Thanks for the feedback!"_s)) << listener.texts.join(u" | "_s).toStdString();
    controller.close();
}

// Each error line a person meets is spoken the moment it shows: one row per
// way the app raises one (a store's error under its page, the recorder's
// refusal, the sign-in form's own line).
TEST_F(ShellAnnouncementTest, EachErrorIsAnnouncedWhenItShows) {
    test::MemoriesEndpoint endpoint{fixture};
    endpoint.set({});
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    shell.resize(1100, 720);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The model row dereferences modelTier(), so it must have a value before any row runs.
    ASSERT_TRUE(test::waitUntil([&] { return account->modelTier().has_value() && !memories->isLoading(); }, 20000));
    // Declared outside the row that fills it, so the form is still alive while the loop waits for
    // its announcement.
    std::unique_ptr<MagicLinkForm> form;
    // Returns null if the page does not become current in time, which callers turn into a missing
    // error.
    auto promptPage = [&] {
        shell.select(MainSection::promptEngineering);
        CVPromptEngineeringView* page = nullptr;
        test::waitUntil([&] { return (page = qobject_cast<CVPromptEngineeringView*>(shell.currentPage())) != nullptr; });
        return page;
    };

    struct Case {
        const char* name;
        // An empty optional means no error appeared, and the loop then stops the test.
        std::function<std::optional<QString>()> raise;  // the error's text once it shows
    };
    const Case cases[] = {
        {"a memory the service refused to keep",
         [&]() -> std::optional<QString> {
             shell.select(MainSection::memories);
             // Scripted before the task starts, so the failure is in place when the request
             // arrives.
             fixture.scriptOnce("PATCH", "/api/memories", test::FixtureService::json(500, std::string("{}")));
             startTask([&]() -> QCoro::Task<> { co_await memories->add(u"Spelling"_s, u"Answer in British English."_s, true); });
             if (!test::waitUntil([&] { return memories->inlineError().has_value(); }, 20000)) return std::nullopt;
             return memories->inlineError();
         }},
        {"a model the service refused to save",
         [&]() -> std::optional<QString> {
             CVPromptEngineeringView* page = promptPage();
             if (!page) return std::nullopt;
             // Picks a tier that differs from the current one, so the click asks for a real
             // change: great gives fast, and anything else gives great.
             const ModelTier other = *account->modelTier() == ModelTier::great ? ModelTier::fast : ModelTier::great;
             fixture.scriptOnce("PATCH", "/api/profiles_user", test::FixtureService::json(500, std::string("{}")));
             page->modelOption(other)->click();
             if (!test::waitUntil([&] { return account->inlineError().has_value() && !account->isSaving(); }, 20000))
                 return std::nullopt;
             return account->inlineError();
         }},
        {"a shortcut that could not be taken",
         [&]() -> std::optional<QString> {
             CVPromptEngineeringView* page = promptPage();
             if (!page) return std::nullopt;
             page->startRecording();
             page->applyCapturedShortcut(8, 0x1000);
             // Read straight after the call with no wait, so the refusal has to be set before
             // applyCapturedShortcut returns.
             return page->shortcutError();
         }},
        {"a sign-in code the service would not send",
         [&]() -> std::optional<QString> {
             form = std::make_unique<MagicLinkForm>(*auth);
             form->show();
             if (!QTest::qWaitForWindowExposed(form.get())) return std::nullopt;
             fixture.scriptOnce("POST", "/api/auth/magic-link", test::FixtureService::json(400, std::string("{}")));
             form->emailField()->setText(u"ada.lovelace@example.com"_s);
             form->sendCode(false);
             if (!test::waitUntil([&] { return form->inlineError().has_value(); }, 20000)) return std::nullopt;
             return form->inlineError();
         }},
    };
    // Rows run in order on one shell and the same stores. Clearing first keeps an earlier row's
    // announcement from satisfying this one. A row that shows no error ends the test, while one
    // that shows but is not heard lets the remaining rows run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener.texts.clear();
        const std::optional<QString> error = c.raise();
        ASSERT_TRUE(error.has_value() && !error->isEmpty()) << "no error showed";
        EXPECT_TRUE(heard(*error)) << "\"" << error->toStdString() << "\" not heard; heard: "
                                   << listener.texts.join(u" | "_s).toStdString();
    }
}

#include "ShellAnnouncementTest.moc"
