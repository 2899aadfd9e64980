// What a screen reader finds in the signed-in shell, read over AT-SPI: every
// button has a name, icon-only ones included, with the sidebar collapsed and
// with each modal layer open, and on every step of the first run and the
// sign-in screen.
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <thread>
#include <unistd.h>

#include "EventWaits.h"
#include "ShellTestSupport.h"
#include "data/HistoryClient.h"
#include "core/UserDefaults.h"
#include "shell/MainShellView.h"
#include "onboarding/OnboardingView.h"
#include "platform/AccessibilityElement.h"
#include "platform/AtspiSession.h"
#include "shell/RootView.h"
#include "shell/ShellPageFactories.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

// Qt publishes its widgets on the accessibility bus only while something asks
// for them; the test is that something.
const bool bridgeOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

struct Found {
    QString role;
    QString name;
};

bool has(const QList<Found>& found, const QString& name) {
    return std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.name == name; });
}

// Walks this process's accessible tree on a thread of its own while the
// event loop answers the bus on this one. A name the bus did not answer in
// time is no empty name: such a walk is made again. With `expected`, walks
// again until the bus shows each of those names, as it does once the screen
// it publishes has caught up with the one shown (or until the deadline).
QList<Found> readButtons(const QStringList& expected = {}) {
    QList<Found> found;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        found.clear();
        std::atomic<bool> done = false;
        bool unanswered = false;
        std::thread reader([&] {
            if (platform::AtspiSession::ensure()) {
                platform::AtspiSession::setCallTimeout(3000);
                const auto app = platform::AccessibilityElement::applicationOfProcess(getpid());
                int budget = 5000;
                if (app)
                    app.findDescendant(
                        [&](const platform::AccessibilityElement& e) {
                            const QString role = e.roleName().value_or(QString());
                            if (role != u"push button"_s && role != u"toggle button"_s && role != u"check box"_s)
                                return false;
                            const auto name = e.name();
                            if (!name) unanswered = true;
                            found.append({role, name.value_or(QString())});
                            return false;
                        },
                        budget);
            }
            done = true;
        });
        test::waitUntil([&] { return done.load(); }, 60000);
        reader.join();
        const bool complete = std::all_of(expected.begin(), expected.end(), [&](const QString& name) { return has(found, name); });
        if ((!unanswered && !found.isEmpty() && complete) || clock.elapsed() > 30000) break;
    }
    return found;
}

void expectAllNamed(const QList<Found>& found) {
    for (const Found& f : found) EXPECT_FALSE(f.name.trimmed().isEmpty()) << "a " << f.role.toStdString() << " without a name";
}

class ShellAccessibleNamesTest : public test::ShellTest {};

}  // namespace

TEST_F(ShellAccessibleNamesTest, EveryButtonHasANameAScreenReaderCanSay) {
    ASSERT_TRUE(bridgeOn);
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
    shell.resize(1100, 720);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    shell.toggleSidebar();
    ASSERT_TRUE(test::waitUntil([&] { return shell.sidebarCollapsed(); }));

    const auto item = *HistoryClient::Item::fromJson(test::routes::cannedHistoryItem(u"rewrite-1"_s));
    struct Screen {
        const char* name;
        std::function<void()> show;
        QStringList expected;
    };
    const Screen screens[] = {
        {"collapsed sidebar", [] {},
         {u"Home"_s, u"Memories"_s, u"Prompt"_s, u"History"_s, u"Show sidebar"_s, u"Notifications"_s, u"Account"_s,
          u"Settings"_s, u"Help"_s}},
        {"settings popup", [&] { shell.openSettingsPopup(); }, {u"Close"_s}},
        {"history detail", [&] { shell.dismissSettings(); shell.openHistoryDetail(item); }, {u"Close"_s}},
        {"memories sheet", [&] { shell.closeHistoryDetail(); shell.setMemoriesShowAdd(true); }, {u"Close"_s}},
        {"memories page", [&] { shell.setMemoriesShowAdd(false); shell.select(MainSection::memories); }, {}},
        {"prompt page", [&] { shell.select(MainSection::promptEngineering); }, {}},
        {"history page", [&] { shell.select(MainSection::history); }, {}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&shell); }));
        const QList<Found> found = readButtons(screen.expected);
        ASSERT_FALSE(found.isEmpty()) << "nothing on the accessibility bus";
        expectAllNamed(found);
        for (const QString& name : screen.expected) EXPECT_TRUE(has(found, name)) << name.toStdString();
    }
}

TEST(FirstRunAccessibleNamesTest, EveryButtonOfTheFirstRunAndTheSignInScreenHasAName) {
    ASSERT_TRUE(bridgeOn);
    const QString completeKey = QString::fromLatin1(RootView::onboardingCompleteKey);
    UserDefaults::standard().remove(completeKey);
    RootView root;
    root.resize(1100, 720);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    auto* firstRun = qobject_cast<OnboardingView*>(root.currentPage());
    ASSERT_NE(firstRun, nullptr);
    using Step = OnboardingViewModel::Step;
    for (Step step : {Step::welcome, Step::accessibility, Step::signIn, Step::practice, Step::done}) {
        SCOPED_TRACE(static_cast<int>(step));
        firstRun->model().setStep(step);
        ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&root); }));
        const QList<Found> found = readButtons();
        ASSERT_FALSE(found.isEmpty());
        expectAllNamed(found);
    }
    root.completeOnboarding();
    ASSERT_TRUE(test::waitUntil([&] { return root.currentPage() != firstRun; }));
    ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&root); }));
    const QList<Found> signIn = readButtons();
    ASSERT_FALSE(signIn.isEmpty());
    expectAllNamed(signIn);
    UserDefaults::standard().remove(completeKey);
}
