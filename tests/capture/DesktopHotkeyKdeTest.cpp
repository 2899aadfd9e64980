// The Plasma road of the desktop's shortcut against KDE's real global
// shortcut service (kglobalaccel5), which on this X display grabs the keys
// itself, as KWin does for it on a Wayland session.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QtTestSupport.h"
#include "capture/DesktopHotkey.h"

using namespace corvane;

namespace {

// The daemon takes this name on the session bus; SetUp waits for it to appear, and the D-Bus calls
// below are addressed to it.
const QString service = QStringLiteral("org.kde.kglobalaccel");

// Each test runs against a daemon process of its own with an empty configuration, so shortcuts
// taken in one test do not carry over to the next. The hotkey is built with the fixture, before
// SetUp starts the daemon, so its constructor runs with no service on the bus.
class DesktopHotkeyKdeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("kglobalaccel5"));
        if (program.isEmpty()) GTEST_SKIP() << "kglobalaccel5 is not installed (libkf5globalaccel-bin)";
        auto* bus = QDBusConnection::sessionBus().interface();
        ASSERT_NE(bus, nullptr);
        // A daemon already on the bus would satisfy the wait below at once and answer in place of
        // the one started here, with its own shortcuts.
        ASSERT_FALSE(bus->isServiceRegistered(service)) << "another kglobalaccel runs on this bus";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The temporary folder keeps the user's saved shortcuts from being read or overwritten;
        // the xcb platform puts the daemon on the X display, where the test's key presses go.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        daemon.start(program, {});
        ASSERT_TRUE(daemon.waitForStarted(10000));
        // A started process has not yet taken its bus name, so the name itself is polled for, up
        // to 20 s.
        ASSERT_TRUE(test::waitUntil([&] { return bus->isServiceRegistered(service).value(); }, 20000))
            << "kglobalaccel5 did not come onto the bus";
    }
    void TearDown() override {
        // TearDown also runs after SetUp skipped or failed, when there may be no process to stop.
        if (daemon.state() == QProcess::NotRunning) return;
        daemon.terminate();
        if (!daemon.waitForFinished(5000)) daemon.kill();
        // Waits for a killed process to end as well, so that the next SetUp finds the bus name
        // free.
        daemon.waitForFinished(5000);
    }

    // Registers an action under a made-up application and gives it `keys`, a Qt key and its
    // modifiers in one int. The two readable names in the id are the ones a refusal quotes. A
    // failed ASSERT here leaves this helper but not the calling test.
    static void holdForAnotherApp(int keys) {
        const QStringList id{QStringLiteral("other"), QStringLiteral("thing"), QStringLiteral("Other App"),
                             QStringLiteral("Do a thing")};
        auto call = [](const QString& method, const QList<QVariant>& args) {
            auto message = QDBusMessage::createMethodCall(service, QStringLiteral("/kglobalaccel"),
                                                          QStringLiteral("org.kde.KGlobalAccel"), method);
            message.setArguments(args);
            return QDBusConnection::sessionBus().call(message);
        };
        call(QStringLiteral("doRegister"), {id});
        // D-Bus arguments are typed: the suffix on 2u makes it travel as an unsigned integer, and
        // the keys go as a list even when there is one.
        const auto reply = call(QStringLiteral("setShortcut"), {id, QVariant::fromValue(QList<int>{keys}), 2u});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Waits for xdotool to exit; a missing program or a failing run gives false, so the caller's
    // ASSERT stops the test there.
    static bool pressKeys(const QString& keys) {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
    }

    // Declared before the daemon and so destroyed after it: the folder outlasts the process that
    // writes there.
    QTemporaryDir config;
    QProcess daemon;
    DesktopHotkey hotkey{platform::WaylandDesktop::kde, QStringLiteral("/usr/bin/quillory-capture")};
};

TEST_F(DesktopHotkeyKdeTest, PlasmaTakesTheShortcutAndReportsItsPresses) {
    QSignalSpy pressed(&hotkey, &DesktopHotkey::pressed);
    // An empty answer means the keys were taken; a refusal comes back as text for the user.
    ASSERT_EQ(hotkey.adopt(HotkeyBinding::defaultBinding()), std::nullopt);
    EXPECT_FALSE(hotkey.note().has_value()) << "Plasma needs nothing from the user";
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+space")));
    EXPECT_TRUE(test::waitUntil([&] { return pressed.count() == 1; }, 10000));

    // Changed: the new keys fire, the old ones no longer do.
    ASSERT_EQ(hotkey.set({40, HotkeyBinding::control | HotkeyBinding::option}), std::nullopt);
    // Each press seconds after the last: none can pass for a repeat.
    qint64 now = 0;
    hotkey.setClockForTesting([&now] { return now += 5000; });
    // The old keys go first: if they still fired, their press would be counted before the new one
    // and bring the total to 3.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+k")));
    EXPECT_TRUE(test::waitUntil([&] { return pressed.count() >= 2; }, 10000));
    // The service's signals come in order, before the answer to a later call.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        service, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("allComponents")));
    // Signals that arrived during the blocking call are still queued; this hands them to the
    // hotkey before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 2) << "the old keys fired too";
}

TEST_F(DesktopHotkeyKdeTest, ReleasedOnQuitTheKeysAreFreeAndStartNothing) {
    QSignalSpy pressed(&hotkey, &DesktopHotkey::pressed);
    ASSERT_EQ(hotkey.adopt(HotkeyBinding::defaultBinding()), std::nullopt);
    hotkey.release();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+space")));
    // Another application may now have them.
    holdForAnotherApp(int(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space));
    // The calls in holdForAnotherApp were answered after the signals the service had sent before
    // them, so what it reported is now waiting to be delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 0) << "a press still reached the released shortcut";

    // They are the other application's now: taking them again is refused.
    EXPECT_TRUE(hotkey.adopt(HotkeyBinding::defaultBinding()).has_value()) << "the keys were still ours";
}

// The other application takes Ctrl+Alt+Space first, so set() must fail with a text naming both the
// action and its application. A refusal must not block a later set() with free keys, here
// Ctrl+Alt+K.
TEST_F(DesktopHotkeyKdeTest, KeysAnotherActionHoldsAreRefusedWithItsName) {
    holdForAnotherApp(int(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space));
    const auto refused = hotkey.set(HotkeyBinding::defaultBinding());
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, QStringLiteral("Plasma already uses that shortcut for “Do a thing” (Other App). Choose another "
                                       "combo, or change it in System Settings › Shortcuts."));
    EXPECT_EQ(hotkey.set({40, HotkeyBinding::control | HotkeyBinding::option}), std::nullopt);
}

}  // namespace
