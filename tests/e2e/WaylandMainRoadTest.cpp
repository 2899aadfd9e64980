// The whole main road on a Wayland session (scripts/wayland-session.sh), as a
// person goes it: the real quillory, signed in against the fixture service,
// the desktop's own shortcut (a sway binding running quillory-capture, the
// one quillory gives KWin's global shortcuts, or GNOME's custom keybinding
// quillory wrote), and a native Wayland GTK 3, GTK 4 or Qt 6 window in front.
// The hotkey is held through the compositor's virtual keyboard (on GNOME a
// remote desktop session of Mutter's), briefly and long, the panel's answer
// is accepted with Return (and a second one dismissed with Escape), the
// target has the keyboard back after each, and another client owns the user's
// clipboard throughout and must find it as it was, type by type: a client of
// the compositor's data control, or on GNOME, which has none, an X client on
// XWayland, which bridges the clipboard both ways.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "EndToEndProcesses.h"
#include "AccessibleLookup.h"
#include "WaylandProcesses.h"
#include "account/SessionKeychain.h"
#include "account/StoredSession.h"
#include "platform/GnomeKeybinding.h"
#include "platform/WaylandDesktop.h"

namespace corvane::test {
namespace {

const QString screenshotFolder = qEnvironmentVariable("QUILLORY_WAYLAND_SESSION_DIR");

// A session the fixture accepts, in the session's keyring, as an earlier
// sign-in leaves it.
StoredSession signedInSession() {
    const QString email = QStringLiteral("wayland@example.com");
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
    StoredSession session;
    session.userId = routes::fixtureUserId(email);
    session.email = email;
    session.accessToken = routes::mintAccessToken(session.userId, email, expiresAt);
    session.refreshToken = routes::mintRefreshToken(session.userId, email);
    session.expiresAt = double(expiresAt);
    return session;
}

bool onGnome() { return qgetenv("QUILLORY_WAYLAND_SESSION") == "gnome"; }

// Writes quillory's keybinding to GNOME's settings, as the app does when the
// person sets its shortcut, and waits until GNOME Shell holds the keys: the
// media-keys service hears of the change and asks the shell to grab them, a
// moment later on a busy machine. A press before that reaches the window in
// front. (Watched on the session bus: the request naming the keys, and the
// shell's answer to it.)
bool writeKeybindingAndWaitForTheGrab(const platform::gnome_keybinding::Entry& entry) {
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--session"),
                                                   QStringLiteral("type='method_call',interface='org.gnome.Shell',member='GrabAccelerators'"),
                                                   QStringLiteral("type='method_return'")});
    QByteArray seen;
    const auto read = [&] {
        monitor.waitForReadyRead(50);
        seen += monitor.readAllStandardOutput();
    };
    // Listening once it has given up its own name on the bus.
    if (!waitUntil([&] { read(); return seen.contains("NameLost"); }, 10000)) return false;
    if (!platform::gnome_keybinding::write(entry)) return false;
    const QByteArray keys = "string \"" + entry.binding.toUtf8() + "\"";
    const bool grabbed = waitUntil([&] {
        read();
        const qsizetype named = seen.indexOf(keys);
        if (named < 0) return false;
        const qsizetype call = seen.lastIndexOf("member=GrabAccelerators", named);
        const qsizetype serialAt = seen.lastIndexOf(" serial=", call);
        if (call < 0 || serialAt < 0) return false;
        const QByteArray serial = seen.mid(serialAt + 8, seen.indexOf(' ', serialAt + 8) - serialAt - 8);
        return seen.indexOf("reply_serial=" + serial + "\n", named) >= 0;
    }, 30000);
    monitor.kill();
    monitor.waitForFinished(2000);
    return grabbed;
}

// GNOME Shell takes screenshots only for its own tools, which it knows by the
// name they hold on the session bus.
void gnomeScreenshot(const QString& path) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("quillory-screenshot"));
    bus.registerService(QStringLiteral("org.gnome.Screenshot"));
    QDBusMessage shot = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
                                                       QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    shot.setArguments({false, false, path});
    bus.call(shot, QDBus::Block, 10000);
    bus.unregisterService(QStringLiteral("org.gnome.Screenshot"));
    QDBusConnection::disconnectFromBus(QStringLiteral("quillory-screenshot"));
}

// The whole output as the compositor shows it, and its windows as sway
// lays them out, kept with the session's logs.
void screenshot(const QString& name) {
    if (screenshotFolder.isEmpty()) return;
    const QString base = screenshotFolder + QLatin1Char('/') + name;
    if (onGnome()) return gnomeScreenshot(base + QStringLiteral(".png"));
    QProcess::execute(QStringLiteral("grim"), {base + QStringLiteral(".png")});
    if (!qEnvironmentVariableIsSet("SWAYSOCK")) return;
    QProcess tree;
    tree.setStandardOutputFile(base + QStringLiteral("-tree.log"));
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    tree.waitForFinished(5000);
}

// Where sway shows our floating tool window (the panel), from its layout
// tree; none outside sway or while sway has no such window.
std::optional<QRect> swayPanelFrame() {
    QProcess tree;
    tree.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!tree.waitForFinished(5000)) return std::nullopt;
    std::optional<QRect> found;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        const QJsonObject properties = node.value(QStringLiteral("window_properties")).toObject();
        if (node.value(QStringLiteral("type")).toString() == QLatin1String("floating_con") &&
            properties.value(QStringLiteral("class")).toString() == QLatin1String("quillory") &&
            properties.value(QStringLiteral("window_type")).toString() == QLatin1String("utility")) {
            const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
            found = QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                          r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
        }
        for (const QString key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
            for (const QJsonValue child : node.value(key).toArray()) walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(tree.readAllStandardOutput()).object());
    return found;
}

// The app's log, kept with the session's logs however the case ends.
struct KeptLog {
    QuilloryProcess& app;
    QString name;
    ~KeptLog() {
        if (screenshotFolder.isEmpty()) return;
        QFile file(screenshotFolder + QStringLiteral("/quillory-") + name + QStringLiteral(".log"));
        if (file.open(QIODevice::WriteOnly)) file.write(app.log().toUtf8());
    }
};

// The target has the keyboard as the accessibility bus tells it, where
// quillory reads and writes: its window is the active one, with the focused
// element inside it.
bool keyboardWithTargetOnTheBus(qint64 pid) {
    const platform::AccessibilityElement application = platform::AccessibilityElement::applicationOfProcess(pid);
    const auto windows = application.isNull() ? std::nullopt : application.children();
    if (!windows) return false;
    return std::any_of(windows->cbegin(), windows->cend(), [](const platform::AccessibilityElement& window) {
        return window.hasState(ATSPI_STATE_ACTIVE) &&
               !findInEveryBranch(window, [](const platform::AccessibilityElement& e) { return e.isFocused(); }).isNull();
    });
}

// The person (keyboard and clipboard), the fixture service, the signed-in
// app with the desktop holding its shortcut, and the user's clipboard owned
// by the person: what every road starts from.
class WaylandRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        person_ = new LineProcess;
        if (!person_->start(QStringLiteral(QUILLORY_WAYLAND_PERSON_PATH), {}, waylandEnvironment()))
            skipReason_ = "the person's helper did not start";
        else if (!person_->ready().value(QStringLiteral("keyboard")).toBool())
            skipReason_ = "the compositor gives no keyboard to a client";
        else if (person_->ready().value(QStringLiteral("clipboard")).toString().isEmpty())
            skipReason_ = "the compositor offers no data control and there is no XWayland to see the clipboard from";
    }
    static void TearDownTestSuite() {
        delete person_;
        person_ = nullptr;
    }
    void SetUp() override {
        if (!skipReason_.empty())
            GTEST_SKIP() << "skipped on " << qgetenv("QUILLORY_WAYLAND_SESSION").constData() << ": " << skipReason_;
    }
    void TearDown() override {
        if (!app_) return;
        app_->stop();
        kept_.reset();
        QCoro::waitFor(SessionKeychain::standard().clear());
    }

    // Keys pressed together and held as a person holds them, let go of one by
    // one `stagger` seconds apart (the last pressed first).
    static bool press(const QStringList& keys, double hold, double stagger = 0) {
        return person_->request({{QStringLiteral("cmd"), QStringLiteral("press")},
                                 {QStringLiteral("keys"), QJsonArray::fromStringList(keys)},
                                 {QStringLiteral("hold"), hold},
                                 {QStringLiteral("stagger"), stagger}})
            .value(QStringLiteral("ok"))
            .toBool();
    }
    static bool pressShortcut(double hold, double stagger = 0) {
        return press({QStringLiteral("Control_L"), QStringLiteral("Alt_L"), QStringLiteral("space")}, hold, stagger);
    }

    // Waits until `focused` (the target that opened last has the keyboard).
    // GNOME Shell gives a new window the keyboard only when it was launched
    // with the desktop's say-so (an activation token from its launcher) or
    // nothing was used since it was started; a window started as the test
    // starts it may open behind the one in use, as an editor started from a
    // terminal does. A person then switches to it with Alt+Tab.
    static bool waitForTargetFocus(const std::function<bool()>& focused) {
        for (int tries = 0; tries < 4; ++tries) {
            if (waitUntil(focused, 5000)) return true;
            std::fprintf(stderr, "The target opened without the keyboard; the person switches to it with Alt+Tab\n");
            if (!press({QStringLiteral("Alt_L"), QStringLiteral("Tab")}, 0.1)) return false;
        }
        return waitUntil(focused, 5000);
    }

    // Starts the fixture and the signed-in app; `logName` names the app's
    // log kept with the session's.
    void startSignedInApp(const QString& logName);

    static inline LineProcess* person_ = nullptr;
    static inline std::string skipReason_;
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/quillory-wayland-road-XXXXXX")};
    FixtureProcess fixture_;
    std::unique_ptr<QuilloryProcess> app_;
    std::unique_ptr<KeptLog> kept_;
};

class WaylandMainRoad : public WaylandRoad, public ::testing::WithParamInterface<std::string> {};

void WaylandRoad::startSignedInApp(const QString& logName) {
    ASSERT_TRUE(fixture_.start());
    ASSERT_TRUE(QCoro::waitFor(SessionKeychain::standard().save(signedInSession())))
        << "the session's keyring did not keep the signed-in session";
    // Once in the session, as a person sets the shortcut once.
    static bool keybindingWritten = false;
    if (onGnome() && !keybindingWritten) {
        // The keybinding quillory wrote to GNOME's settings when the person
        // set its shortcut, running the forwarder installed beside it.
        const QString forwarder = QFileInfo(QStringLiteral(QUILLORY_APP_PATH)).absolutePath() + QStringLiteral("/quillory-capture");
        ASSERT_TRUE(writeKeybindingAndWaitForTheGrab(
            {QStringLiteral("Quillory"), platform::shellQuoted(forwarder), QStringLiteral("<Control><Alt>space")}))
            << "GNOME Shell never took the shortcut";
        keybindingWritten = true;
    }

    app_ = std::make_unique<QuilloryProcess>(dir_.path() + QStringLiteral("/app"), fixture_.baseUrl());
    QuilloryProcess& app = *app_;
    app.markFirstRunDone();
    // The session's own runtime folder: where the compositor's socket is, and
    // where quillory-capture, started by sway, looks for the running app.
    app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    app.setEnvironment(QStringLiteral("QUILLORY_WATCHDOG_SECONDS"), QStringLiteral("8"));
    if (onGnome()) {
        // GNOME's settings are the user's: quillory reads its keybinding from
        // the same place as GNOME Shell does.
        // (The test's own settings folder is one of its own.)
        const QString settings = screenshotFolder + QStringLiteral("/home/.config/dconf");
        QDir().mkpath(settings);
        QDir().mkpath(dir_.path() + QStringLiteral("/app/config"));
        ASSERT_TRUE(QFile::link(settings, dir_.path() + QStringLiteral("/app/config/dconf")));
    }
    kept_ = std::make_unique<KeptLog>(KeptLog{app, logName});
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Restored Supabase session"), 20000)) << app.log().toStdString();
    // No tray here: the main window stays open behind the target throughout,
    // and closing the panel must not hand it the keyboard.
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Opening main window (no system tray)"), 20000)) << app.log().toStdString();
    // On the screen before any target starts: mapped after the target's
    // window (GNOME starts XWayland only when the first X client comes), it
    // would keep the focus from the target.
    ASSERT_TRUE(waitUntil([&] { return !viewableWindowsOf(app.pid(), 100).isEmpty(); }, 20000)) << "the main window never showed";
    // And active: the desktop has handled the show's request for the
    // keyboard too. A busy GNOME Shell can get to that request only after a
    // target's window came, and hand the main window the keyboard then.
    ASSERT_TRUE(waitUntil([&] { return activeWindowPid() == app.pid(); }, 20000))
        << "the main window never became active; the active window is " << activeWindow().second.toStdString();
    // The desktop holds the shortcut for quillory, and quillory knows it.
    EXPECT_EQ(app.count(QStringLiteral("not active")), 0) << app.log().toStdString();

    const auto own = person_->request({{QStringLiteral("cmd"), QStringLiteral("own")}, {QStringLiteral("types"), asJson(usersClipboard())}});
    ASSERT_TRUE(own.value(QStringLiteral("ok")).toBool());
}

TEST_P(WaylandMainRoad, HeldShortcutAcceptedWithReturnThenDismissedWithEscapeLeavesTheClipboardAsItWas) {
    const QString name = QString::fromStdString(GetParam());
    startSignedInApp(name);
    if (HasFatalFailure()) return;
    QuilloryProcess& app = *app_;
    FixtureProcess& fixture = fixture_;
    // The target opens last, so the compositor gives it the focus.
    auto target = makeTarget(GetParam());
    ASSERT_TRUE(target->start()) << "the " << GetParam() << " target did not start";
    target->setText(QStringLiteral("Make this sentence better please"));
    const auto targetHasTheKeyboard = [&] { return target->focused() && keyboardWithTargetOnTheBus(target->pid()); };
    const bool targetFocused = waitForTargetFocus(targetHasTheKeyboard);
    screenshot(name + QStringLiteral("-target"));
    ASSERT_TRUE(targetFocused) << target->describe().toStdString();
    // Pressed once the selection shows: a target still drawing it answers
    // the bus late, and the app would give up on it for this press.
    ASSERT_TRUE(target->select(5, 18)) << "the selection was never drawn: " << target->describe().toStdString();

    const auto pressShortcutForTheAnswer = [&](int answers, double hold, double stagger) {
        ASSERT_TRUE(pressShortcut(hold, stagger));
        ASSERT_TRUE(app.waitForLog(QStringLiteral("AX capture from"), 20000, answers + 1)) << app.log().toStdString();
        ASSERT_TRUE(app.waitForLog(QStringLiteral("timing result-painted"), 20000, answers + 1)) << app.log().toStdString();
        // The panel has the keyboard once the target's window lost it.
        ASSERT_TRUE(waitUntil([&] { return !target->focused(); }, 10000)) << "the panel never took the keyboard";
    };
    const auto keyboardBack = [&](const char* after) {
        EXPECT_TRUE(waitUntil(targetHasTheKeyboard, 10000))
            << "the target did not get the keyboard back after " << after << ": " << target->describe().toStdString();
    };

    // Accept, after a brief press: the selection is replaced with the
    // fixture's answer.
    pressShortcutForTheAnswer(0, 0.15, 0);
    if (HasFatalFailure()) return;
    if (qEnvironmentVariableIsSet("SWAYSOCK")) {
        // sway floats the panel in the middle of the output; it is moved to
        // the bottom centre, where it opens on every other desktop.
        std::optional<QRect> frame;
        EXPECT_TRUE(waitUntil([&] { return (frame = swayPanelFrame()) && frame->bottom() > 1000 * 3 / 4; }, 10000))
            << "the panel is at " << (frame ? frame->y() : -1) << " on a 1000 px high output";
    }
    EXPECT_EQ(fixture.requests(QStringLiteral("/api/improve")).size(), 1);
    screenshot(name + QStringLiteral("-panel-accept"));
    ASSERT_TRUE(press({QStringLiteral("Return")}, 0.08));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Accept pressed"), 20000)) << app.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target->text() == QStringLiteral("Make Improved: this sentence better please"); }, 10000))
        << target->text().toStdString() << "\n" << app.log().toStdString();
    ClipboardTypes seen;
    EXPECT_TRUE(personSeesUsersClipboard(*person_, seen));
    EXPECT_EQ(seen, usersClipboard());
    keyboardBack("Return");

    // Dismiss, after a press held long enough for the keys to be down still
    // when the answer shows: neither the text nor the clipboard changes.
    const QString before = target->text();
    ASSERT_TRUE(target->select(0, 4)) << "the selection was never drawn: " << target->describe().toStdString();
    pressShortcutForTheAnswer(1, 0.6, 0.08);
    if (HasFatalFailure()) return;
    screenshot(name + QStringLiteral("-panel-escape"));
    ASSERT_TRUE(press({QStringLiteral("Escape")}, 0.08));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000)) << app.log().toStdString();
    // The held keys went up over the panel and did nothing there.
    EXPECT_EQ(app.count(QStringLiteral("Accept pressed")), 1) << app.log().toStdString();
    EXPECT_EQ(target->text(), before);
    EXPECT_TRUE(personSeesUsersClipboard(*person_, seen));
    EXPECT_EQ(seen, usersClipboard());
    keyboardBack("Escape");
    EXPECT_EQ(app.count(QStringLiteral("Replaced via AX")), 1) << app.log().toStdString();

    // No X grab was made: the presses came through the desktop's shortcut.
    EXPECT_EQ(app.count(QStringLiteral("Registered hotkey")), 0);
}

// A Qt 6 application joins the accessibility bus only for a screen reader.
// Off the bus, sway and KWin still give the app the copy road: data control
// and synthetic keys, sent while the person may still hold the shortcut.
// GNOME gives no other program the clipboard or the keys of a native window:
// the application cannot be read, and the person is told so instead of
// seeing nothing happen.
TEST_F(WaylandRoad, AnApplicationOffTheAccessibilityBusIsCopiedFromWhereTheDesktopAllowsElseThePersonIsTold) {
    startSignedInApp(QStringLiteral("off-the-bus"));
    if (HasFatalFailure()) return;
    QuilloryProcess& app = *app_;
    QtWaylandTarget target(QtWaylandTarget::offTheBus);
    ASSERT_TRUE(target.start());
    const QString text = QStringLiteral("Make this sentence better please");
    target.setText(text);
    ASSERT_TRUE(waitForTargetFocus([&] { return target.focused(); })) << target.describe().toStdString();
    target.select(5, 18);
    ClipboardTypes seen;

    if (!person_->ready().value(QStringLiteral("dataControl")).toBool()) {
        ASSERT_TRUE(pressShortcut(0.15));
        EXPECT_TRUE(app.waitForLog(QStringLiteral("Application in front is not on the accessibility bus and cannot be copied from"), 20000))
            << app.log().toStdString();
        // The tip is on the screen: quillory's window of that name is mapped.
        const auto tipShown = [] {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                     QStringLiteral("^Quillory Tip$")});
            return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
        };
        EXPECT_TRUE(waitUntil(tipShown, 10000)) << "no tip came up";
        screenshot(QStringLiteral("unreadable-tip"));
        EXPECT_EQ(target.text(), text);
        EXPECT_TRUE(fixture_.requests(QStringLiteral("/api/improve")).isEmpty());
        EXPECT_TRUE(personSeesUsersClipboard(*person_, seen));
        EXPECT_EQ(seen, usersClipboard());
        return;
    }

    // Held long and let go of key by key: the copy chord must reach the
    // target as a plain Ctrl+C, with none of the person's keys mixed in. On
    // sway the app's virtual keyboard has modifiers of its own. KWin's fake
    // input shares the person's, and Plasma says only when the shortcut's
    // last key goes up, not its modifiers: there they are let go together.
    const bool sharedModifiers = qgetenv("QUILLORY_WAYLAND_SESSION") == "kwin";
    ASSERT_TRUE(pressShortcut(0.6, sharedModifiers ? 0.0 : 0.08));
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Clipboard fallback capture"), 20000)) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("timing result-painted"), 20000)) << app.log().toStdString();
    ASSERT_EQ(fixture_.requests(QStringLiteral("/api/improve")).size(), 1);
    EXPECT_TRUE(fixture_.requests(QStringLiteral("/api/improve"))[0].toObject().value(QStringLiteral("body")).toString().contains(
        QStringLiteral("this sentence")));
    ASSERT_TRUE(waitUntil([&] { return !target.focused(); }, 10000)) << "the panel never took the keyboard";
    screenshot(QStringLiteral("copy-road-panel"));
    ASSERT_TRUE(press({QStringLiteral("Return")}, 0.08));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Replaced via paste fallback"), 20000)) << app.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("Make Improved: this sentence better please"); }, 10000))
        << target.text().toStdString() << "\n" << app.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target.focused(); }, 10000)) << target.describe().toStdString();
    EXPECT_TRUE(personSeesUsersClipboard(*person_, seen));
    EXPECT_EQ(seen, usersClipboard());
}

INSTANTIATE_TEST_SUITE_P(NativeTargets, WaylandMainRoad, ::testing::Values("gtk3", "gtk4", "qt6"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace corvane::test
