// The assembled app on the X display: the real tray menu on the app's own
// account store and auth client against the fixture service, the real
// delegate's hotkeys against another X client's grab, the shortcut recorder
// of the real prompt page, the main window's shortcuts and the re-open raise.
#include <QAbstractButton>
#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QScreen>
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include <QApplication>
#include <QSet>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "AccountTestSupport.h"
#include "MenuText.h"
#include "QtTestSupport.h"
#include "ShowCounter.h"
#include "TargetAppProcess.h"
#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "app/AppDelegate.h"
#include "app/CVMainWindow.h"
#include "app/CorvaneApp.h"
#include "app/MenuBarContent.h"
#include "app/SignInLinkDialogs.h"
#include "app/WindowManager.h"
#include "capture/HotkeyBinding.h"
#include "capture/HotkeyRecorder.h"
#include "core/UserDefaults.h"
#include "design/CVText.h"
#include "shell/MainShellView.h"
#include "shell/settings/SettingsPopup.h"
#include "pages/CVHomeView.h"
#include "onboarding/SignInShowcase.h"
#include "platform/AccessibilityTrust.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "platform/SyntheticKeys.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"
#include "pages/CVPromptEngineeringView.h"
#include "shell/RootView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

constexpr quint32 ctrlAlt = HotkeyBinding::control | HotkeyBinding::option;
constexpr quint32 keyU = 32;  // held by another client in these tests
constexpr quint32 keyY = 16;  // the app's main shortcut in these tests
constexpr quint32 keyTab = 48;

const QString refusalText = u"Couldn't register that shortcut. It may be reserved by your desktop or already used by "
                            u"another app. Choose another combo, or quit the app that owns it and try again."_s;

using test::item;
using test::itemsOf;

QMenu* modelMenu(const QMenu& menu) {
    QAction* a = item(menu, u"Model"_s);
    return a ? a->menu() : nullptr;
}

// Pressed like a person: modifiers down, the key held 0.15 s, all up again,
// while the app goes on handling its events. The X server times the hold (an
// XTest delay, on a connection of its own that sleeps meanwhile): timed here,
// a test busy elsewhere (the app drawing ahead under the sanitizers) would
// hold the key into the server's auto-repeat, and one press would arrive as
// many.
void hold(const std::vector<quint32>& modifiers, quint32 keysym) {
    constexpr quint32 holdMs = 150;
    platform::X11Connection::sync();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        ADD_FAILURE() << "no X connection for the keys";
        return;
    }
    const auto fake = [c](quint8 type, quint32 sym, quint32 delayMs) {
        xcb_test_fake_input(c, type, platform::KeyboardMap::keycode(sym), delayMs, XCB_NONE, 0, 0, 0);
    };
    for (quint32 m : modifiers) fake(XCB_KEY_PRESS, m, 0);
    fake(XCB_KEY_PRESS, keysym, 0);
    fake(XCB_KEY_RELEASE, keysym, holdMs);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) fake(XCB_KEY_RELEASE, *it, 0);
    // Answered once the server has taken every key above.
    const unsigned int done = xcb_get_input_focus(c).sequence;
    xcb_flush(c);
    EXPECT_TRUE(test::waitUntil([&] {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(c, done, &reply, &error) && !xcb_connection_has_error(c)) return false;
        std::free(reply);
        std::free(error);
        return true;
    })) << "the keys were not taken";
    xcb_disconnect(c);
}

// Whether another client holds the keyboard: a grab from a connection of
// our own is refused while it does (and ends with that connection).
bool keyboardHeldByAnother() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    std::free(reply);
    xcb_disconnect(c);
    return held;
}

// The window that has the X input focus, as the server sees it now.
xcb_window_t inputFocus() {
    auto* c = platform::X11Connection::connection();
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_WINDOW_NONE;
    std::free(reply);
    return focus;
}

xcb_window_t activeWindow() {
    const auto app = platform::Workspace::frontmostApplication();
    return app ? app->window : XCB_WINDOW_NONE;
}

// Another program that holds Ctrl+Alt+U on the root window (as xbindkeys would).
class OtherGrab {
public:
    OtherGrab() {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        key_ = platform::KeyboardMap::keycode(XK_u);
        error_ = xcb_request_check(c_, xcb_grab_key_checked(c_, 0, root_, mask, key_, XCB_GRAB_MODE_ASYNC,
                                                             XCB_GRAB_MODE_ASYNC));
    }
    ~OtherGrab() {
        std::free(xcb_request_check(c_, xcb_ungrab_key_checked(c_, key_, root_, mask)));
        std::free(error_);
        xcb_disconnect(c_);
    }
    bool held() const { return !xcb_connection_has_error(c_) && !error_; }
    // Whether a press reached this client.
    bool sawPress() {
        bool seen = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS) seen = true;
            std::free(e);
        }
        return seen;
    }

private:
    static constexpr quint16 mask = platform::KeyTable::xControl | platform::KeyTable::xMod1;
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_keycode_t key_;
    xcb_generic_error_t* error_;
};

class AppGlueX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
        HotkeyBinding::save({keyY, ctrlAlt});
        // Each test starts signed out, whatever an earlier process left in the keyring.
        test::await(SessionKeychain::standard().clear());
        ASSERT_FALSE(test::await(SessionKeychain::standard().load()).has_value());
    }
    // A test that quit the app has left Qt's event loops refusing to run
    // (QCoreApplication::exit), so the waits here turn events by hand.
    void TearDown() override { test::await(SessionKeychain::standard().clear()); }

    // The app's own keychain item holds a session the fixture issued.
    void storeSession() {
        test::await(SessionKeychain::standard().save(
            test::fixtureSession(u"ada@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
    }

    // The refusal of a sign-in link over the main window, once it shows.
    static CVAlert* shownRefusal() {
        CVAlert* box = nullptr;
        test::waitUntil([&] {
            CVMainWindow* window = WindowManager::shared().mainWindow();
            box = window ? window->findChild<CVAlert*>(QString::fromLatin1(SignInLinkDialogs::refusalName)) : nullptr;
            return box && box->isVisible();
        });
        return box && box->isVisible() ? box : nullptr;
    }

    test::FixtureService fixture;
};

}  // namespace

// The menu follows the app's account store: its tier is marked once the
// profile came, a choice reaches the service, and sign-out takes the
// submenu away.
TEST_F(AppGlueX11Test, TheTrayMenuRunsOnTheAccountStoreAndTheService) {
    storeSession();
    CorvaneApp app;
    app.start();
    QMenu& menu = *app.menuContent().menu();
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(WindowManager::shared().isMainWindowVisible()) << "signed in with a tray: the app waits in the tray";

    // The content came up signed in: the profile is fetched and its tier marked.
    ASSERT_TRUE(test::waitUntil([&] {
        QMenu* model = modelMenu(menu);
        QAction* haiku = model ? item(*model, u"Haiku"_s) : nullptr;
        return haiku && haiku->isChecked() && haiku->isEnabled();
    })) << itemsOf(menu).join(u'|').toStdString();
    EXPECT_GE(fixture.count("/api/profiles_user"), 1);
    for (const QString& other : {u"Sonnet"_s, u"Opus"_s}) {
        EXPECT_FALSE(item(*modelMenu(menu), other)->isChecked());
        EXPECT_TRUE(item(*modelMenu(menu), other)->isEnabled());
    }

    item(*modelMenu(menu), u"Sonnet"_s)->trigger();
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& r : fixture.requests("/api/profiles_user"))
            if (r.method == "PATCH") return true;
        return false;
    }));
    ASSERT_TRUE(test::waitUntil([&] {
        QMenu* model = modelMenu(menu);
        return model && item(*model, u"Sonnet"_s)->isChecked() && item(*model, u"Sonnet"_s)->isEnabled();
    }));
    EXPECT_FALSE(item(*modelMenu(menu), u"Haiku"_s)->isChecked());
    EXPECT_EQ(AccountStore::shared().modelTier(), ModelTier(ModelTier::balanced));

    // The mark shows on the tray host's panel: light on a dark panel, dark on a light one.
    ASSERT_TRUE(test::waitUntil([&] { return app.trayIcon().geometry().isValid(); }));
    const QRect where = app.trayIcon().geometry();
    QScreen* screen = QGuiApplication::screenAt(where.center());
    ASSERT_TRUE(screen);
    const QRect local = where.translated(-screen->geometry().topLeft());
    const auto panelDark =
        CorvaneApp::panelLooksDark(screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
    ASSERT_TRUE(panelDark);
    auto markIsLight = [&] {
        const QImage mark = app.trayIcon().icon().pixmap(QSize(21, 21)).toImage();
        for (int y = 0; y < mark.height(); ++y)
            for (int x = 0; x < mark.width(); ++x)
                if (mark.pixelColor(x, y).alpha() == 255) return qGray(mark.pixel(x, y)) > 128;
        return false;
    };
    EXPECT_TRUE(test::waitUntil([&] { return markIsLight() == *panelDark; }));

    item(menu, u"Sign out"_s)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return item(menu, u"Sign in\u2026"_s) != nullptr; }));
    EXPECT_FALSE(modelMenu(menu));
    EXPECT_FALSE(item(menu, u"Sign out"_s));
}

// "Grant Accessibility…" (shown while the app may not read other
// applications) turns desktop accessibility on, on that click only.
TEST_F(AppGlueX11Test, GrantAccessibilityTurnsDesktopAccessibilityOn) {
    ASSERT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
    CorvaneApp app;
    app.setAccessibilityTrustCheck([] { return false; });
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    QMenu& menu = *app.menuContent().menu();
    QAction* grant = item(menu, u"Grant Accessibility\u2026"_s);
    ASSERT_TRUE(grant) << itemsOf(menu).join(u'|').toStdString();
    EXPECT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled()) << "nothing changes before the click";
    grant->trigger();
    EXPECT_TRUE(test::waitUntil([] { return platform::AccessibilityTrust::isDesktopAccessibilityEnabled(); }));

    // The session goes back as it was for the other tests.
    QDBusMessage reset = QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s,
                                                        u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    reset << u"org.a11y.Status"_s << u"IsEnabled"_s << QVariant::fromValue(QDBusVariant(false));
    QDBusConnection::sessionBus().call(reset);
    EXPECT_FALSE(platform::AccessibilityTrust::isDesktopAccessibilityEnabled());
}

// Without a tray host nobody could see the app: the real program, signed in
// and past the first run, on an X server where no tray runs, opens its main
// window instead of waiting in a tray that is not there; a person who closes
// that window is told the app still runs and how to get it back.
TEST_F(AppGlueX11Test, WithoutATrayHostTheLaunchOpensTheMainWindowAndClosingItSaysWhereTheAppWent) {
    storeSession();
    UserDefaults::standard().sync();
    QProcess xserver;
    xserver.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x800x24"_s, u"-nolisten"_s, u"tcp"_s});
    ASSERT_TRUE(xserver.waitForStarted(5000));
    QByteArray display;
    ASSERT_TRUE(test::waitUntil([&] {
        display += xserver.readAllStandardOutput();
        return display.endsWith('\n');
    }, 10000));
    QTemporaryDir runtime;  // a single-instance socket of its own
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, u":"_s + QString::fromLatin1(display.trimmed()));
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"QT_LOGGING_RULES"_s, u"com.corvane.*.info=true"_s);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QString::fromUtf8(QUILLORY_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted(5000));
    QByteArray log;
    const bool opened = test::waitUntil([&] {
        log += app.readAllStandardError();
        return log.contains("Opening main window");
    }, 30000);

    // The window's close button, as a window manager sends it.
    const QByteArray name = ":" + display.trimmed();
    xcb_connection_t* other = xcb_connect(name.constData(), nullptr);
    const auto topLevelNamed = [&](const QByteArray& wanted) -> xcb_window_t {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        platform::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(other, xcb_query_tree(other, root), nullptr));
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            platform::XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(other, xcb_get_window_attributes(other, children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            platform::XcbReply<xcb_get_property_reply_t> title(xcb_get_property_reply(
                other, xcb_get_property(other, 0, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr));
            if (title && QByteArray(static_cast<const char*>(xcb_get_property_value(title.get())),
                                    xcb_get_property_value_length(title.get())) == wanted)
                return children[i];
        }
        return 0;
    };
    const auto atomOf = [&](const char* atomName) {
        platform::XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, uint16_t(std::strlen(atomName)), atomName), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    xcb_window_t mainWindow = 0;
    const bool shown = opened && test::waitUntil([&] { return (mainWindow = topLevelNamed("Quillory")) != 0; }, 10000);
    bool told = false;
    bool stillRunning = false;
    bool noticeShown = false;
    if (shown) {
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = mainWindow;
        close.type = atomOf("WM_PROTOCOLS");
        close.data.data32[0] = atomOf("WM_DELETE_WINDOW");
        close.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(other, 0, mainWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
        xcb_flush(other);
        told = test::waitUntil([&] {
            log += app.readAllStandardError();
            return log.contains("Main window closed with no system tray");
        }, 10000);
        noticeShown = test::waitUntil([&] { return topLevelNamed("Quillory is still running") != 0; }, 10000);
        stillRunning = app.state() == QProcess::Running;
    }
    xcb_disconnect(other);
    app.terminate();
    app.waitForFinished(5000);
    xserver.terminate();
    xserver.waitForFinished(5000);
    ASSERT_TRUE(opened) << log.toStdString();
    EXPECT_TRUE(log.contains("Opening main window (no system tray)")) << log.toStdString();
    ASSERT_TRUE(shown) << "no main window on the screen";
    EXPECT_TRUE(told) << log.toStdString();
    EXPECT_TRUE(noticeShown) << "nothing on the screen says where the app went";
    EXPECT_TRUE(stillRunning);
}

// Quitting from the tray gives the shortcut back to the desktop before the
// process is gone: another program can take it at once.
TEST_F(AppGlueX11Test, QuittingReleasesTheShortcut) {
    HotkeyBinding::save({keyU, ctrlAlt});
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    ASSERT_TRUE(test::waitUntil([&] { return app.delegate().isMainHotkeyActive(); }));
    {
        OtherGrab other;
        EXPECT_FALSE(other.held()) << "the app holds Ctrl+Alt+U";
    }
    QAction* quit = item(*app.menuContent().menu(), u"Quit Quillory"_s);
    ASSERT_TRUE(quit);
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    OtherGrab other;
    EXPECT_TRUE(other.held()) << "the shortcut was released on quitting";
}

// The feedback window answers a close by the window manager as its own
// Cancel and keeps itself open meanwhile: Quit (and SIGTERM, SIGINT and
// SIGHUP, which end the app the same way) must not wait for it to agree.
TEST_F(AppGlueX11Test, QuittingEndsTheAppWithTheFeedbackWindowOpen) {
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    ASSERT_TRUE(test::waitUntil([&] { return app.delegate().isMainHotkeyActive(); }));
    QAction* feedback = item(*app.menuContent().menu(), u"Send Feedback…"_s);
    ASSERT_TRUE(feedback);
    feedback->trigger();
    FeedbackPanel* window = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        window = FeedbackWindowController::shared().window();
        return window && window->isVisible();
    }, 20000)) << "the feedback window did not show";
    QAction* quit = item(*app.menuContent().menu(), u"Quit Quillory"_s);
    ASSERT_TRUE(quit);
    QTimer::singleShot(0, quit, &QAction::trigger);
    // Not quit within 10 s: the loop ends with another code.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0) << "Quit waited for the feedback window to close";
    OtherGrab other;
    EXPECT_TRUE(other.held()) << "the shortcut was released on quitting";
}

// Without a tray, the notice that the app still runs is answered from the
// keyboard like every alert: each button has an Alt letter of its own, and
// Alt+Q pressed on the keyboard quits from it.
TEST_F(AppGlueX11Test, TheStillRunningNoticeQuitsWithItsAltLetter) {
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return false; });
    app.start();
    CVMainWindow* window = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (window = WindowManager::shared().mainWindow()) && window->isVisible(); }, 20000));
    // Closed as its close button does.
    window->close();
    Q_EMIT window->closedByUser();
    CVAlert* notice = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* alert = qobject_cast<CVAlert*>(top); alert && alert->title() == u"Quillory is still running"_s)
                notice = alert;
        return notice && notice->isActiveWindow();
    }, 20000)) << "no notice in front";
    QStringList letters;
    for (CVButton* button : notice->findChildren<CVButton*>()) {
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        EXPECT_FALSE(letter.isEmpty()) << "no Alt letter on " << button->text().toStdString();
        if (!letter.isEmpty()) letters << letter.toString();
    }
    EXPECT_EQ(letters.size(), QSet<QString>(letters.begin(), letters.end()).size()) << letters.join(u' ').toStdString();
    QTimer::singleShot(0, [] { hold({XK_Alt_L}, XK_q); });
    // Not quit within 20 s: the loop ends with another code.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0) << "Alt+Q did not quit";
}

// A shortcut another program holds is no silent failure: the home page in
// the real shell and the tray say it is not active and lead to the page
// where it is changed; a working replacement clears both.
TEST_F(AppGlueX11Test, AShortcutHeldByAnotherProgramIsShownAndLeadsToChangingIt) {
    OtherGrab other;
    ASSERT_TRUE(other.held());
    HotkeyBinding::save({keyU, ctrlAlt});
    storeSession();
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    EXPECT_FALSE(app.delegate().isMainHotkeyActive());
    // The keyring answers in its own time on a busy machine.
    ASSERT_TRUE(test::waitUntil([] { return AuthClient::shared().isSignedIn(); }, 15000));

    QMenu& menu = *app.menuContent().menu();
    ASSERT_TRUE(test::waitUntil([&] { return item(menu, u"Shortcut Ctrl+Alt+U is not active"_s) != nullptr; }))
        << itemsOf(menu).join(u'|').toStdString();
    EXPECT_FALSE(item(menu, u"Shortcut Ctrl+Alt+U is not active"_s)->isEnabled());
    item(menu, u"Change Shortcut\u2026"_s)->trigger();

    CVMainWindow* window = WindowManager::shared().mainWindow();
    ASSERT_TRUE(window && window->isVisible());
    MainShellView* shell = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (shell = window->findChild<MainShellView*>()) != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return shell->selection() == MainSection::promptEngineering; }));

    shell->select(MainSection::home);
    CVHomeView* home = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (CVHomeView* page : window->findChildren<CVHomeView*>())
            if (page->isVisible()) home = page;
        return home != nullptr;
    })) << window->findChildren<CVHomeView*>().size() << " home pages, section " << int(shell->selection());
    EXPECT_EQ(home->readinessBadge()->text(), u"Shortcut not active"_s);
    const auto rows = home->setupHealthRows();
    EXPECT_FALSE(rows[0].ok);
    EXPECT_EQ(rows[0].detail, u"Ctrl+Alt+U is not active: another app uses it"_s);
    EXPECT_EQ(home->healthRows()[0].detail->text(), rows[0].detail);

    // The refused combination keeps failing with the page's text; a free one takes.
    EXPECT_EQ(app.delegate().rebindHotkey({keyU, ctrlAlt}), refusalText);
    EXPECT_FALSE(app.delegate().isMainHotkeyActive());
    EXPECT_EQ(app.delegate().rebindHotkey({keyY, ctrlAlt}), std::nullopt);
    EXPECT_TRUE(app.delegate().isMainHotkeyActive());
    ASSERT_TRUE(test::waitUntil([&] { return home->readinessBadge()->text() == u"Ready in any app"_s; }));
    EXPECT_TRUE(home->setupHealthRows()[0].ok);
    ASSERT_TRUE(test::waitUntil([&] { return item(menu, u"Change Shortcut\u2026"_s) == nullptr; }));
}

// While the recorder is open it gets every combination: Tab stays in it, and
// the app's own shortcut and one another program holds reach it, so both
// answers of the page (the same combination taken again, the refusal) come.
TEST_F(AppGlueX11Test, TheRecorderTakesTheKeyboardWhileItRecords) {
    ASSERT_TRUE(platform::SyntheticKeys::isAvailable());
    OtherGrab other;
    ASSERT_TRUE(other.held());
    AppDelegate delegate;
    delegate.registerMainHotkey();
    ASSERT_TRUE(delegate.hotkey().isRegistered());

    CVPromptEngineeringView page(AccountStore::shared());
    page.resize(900, 700);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return page.isActiveWindow(); }));

    auto startRecording = [&] {
        page.startRecording();
        EXPECT_TRUE(test::waitUntil([&] { return page.recorder()->hasFocus() && page.recorder()->isRecording(); }));
        // The keyboard grab must be in place before a press.
        EXPECT_TRUE(test::waitUntil(keyboardHeldByAnother)) << "the recorder holds the keyboard";
    };

    startRecording();
    EXPECT_FALSE(delegate.hotkey().isRegistered()) << "the main shortcut is set aside while recording";
    QSignalSpy beeps(page.recorder(), &HotkeyRecorder::rejected);
    hold({}, XK_Tab);
    hold({XK_Shift_L}, XK_Tab);
    ASSERT_TRUE(test::waitUntil([&] { return beeps.count() == 2; }));
    EXPECT_TRUE(page.recorder()->hasFocus()) << "Tab and Shift+Tab stay in the recorder";
    EXPECT_TRUE(page.isRecording());

    // The app's own shortcut: recorded, not run; taking it again is no error.
    hold({XK_Control_L, XK_Alt_L}, XK_y);
    ASSERT_TRUE(test::waitUntil([&] { return !page.isRecording(); }));
    EXPECT_EQ(page.shortcutError(), std::nullopt);
    EXPECT_TRUE(delegate.hotkey().isRegistered());
    EXPECT_EQ(delegate.hotkey().registeredKeyCode(), keyY);

    // Another program's combination reaches the recorder, and is refused.
    startRecording();
    (void)other.sawPress();
    hold({XK_Control_L, XK_Alt_L}, XK_u);
    ASSERT_TRUE(test::waitUntil([&] { return !page.isRecording(); }));
    EXPECT_FALSE(other.sawPress()) << "the other program's grab did not take the press";
    EXPECT_EQ(page.shortcutError(), refusalText);
    EXPECT_EQ(delegate.hotkey().registeredKeyCode(), keyY) << "the old shortcut still works";
    EXPECT_EQ(HotkeyBinding::load(), (HotkeyBinding{keyY, ctrlAlt}));

    // Super+Tab can be recorded now.
    startRecording();
    hold({XK_Super_L}, XK_Tab);
    ASSERT_TRUE(test::waitUntil([&] { return !page.isRecording(); }));
    EXPECT_EQ(page.shortcutError(), std::nullopt);
    EXPECT_EQ(HotkeyBinding::load(), (HotkeyBinding{keyTab, HotkeyBinding::command}));

    // Going to another application while recording gives the keyboard back.
    startRecording();
    test::TargetAppProcess elsewhere;
    ASSERT_TRUE(elsewhere.start());
    ASSERT_TRUE(elsewhere.activate()) << "the keyboard stayed with the recorder";
    EXPECT_TRUE(test::waitUntil([&] { return !page.recorder()->isRecording() && delegate.hotkey().isRegistered(); }));

    // Leaving the page while recording gives the grab back.
    page.activateWindow();
    startRecording();
    page.hide();
    EXPECT_TRUE(delegate.hotkey().isRegistered());
    delegate.applicationWillTerminate();
}

// The tray menu's Ctrl+, and Ctrl+Q work in the main window as well.
TEST_F(AppGlueX11Test, TheMainWindowAnswersTheTrayShortcuts) {
    ASSERT_TRUE(platform::SyntheticKeys::isAvailable());
    storeSession();
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    WindowManager::shared().showMainWindow();
    CVMainWindow* window = WindowManager::shared().mainWindow();
    MainShellView* shell = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (shell = window->findChild<MainShellView*>()) != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }));
    ASSERT_TRUE(test::waitUntil([&] { return inputFocus() == xcb_window_t(window->winId()); }))
        << "the keys go to the main window";

    hold({XK_Control_L}, XK_comma);
    ASSERT_TRUE(test::waitUntil([&] { return shell->settingsPopup() && shell->settingsPopup()->isVisible(); }));

    QAction* quit = nullptr;
    for (QAction* a : window->actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) quit = a;
    ASSERT_TRUE(quit);
    QSignalSpy quits(quit, &QAction::triggered);
    // The popover holds the keyboard in the window that has the X focus.
    auto* layer = shell->findChild<CVModalBackdrop*>(u"settingsLayer"_s);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(test::waitUntil([&] {
        return layer->holdsKeyboard() && inputFocus() == xcb_window_t(window->winId()) && window->isActiveWindow();
    }));
    hold({XK_Control_L}, XK_q);
    EXPECT_TRUE(test::waitUntil([&] { return quits.count() == 1; }));
}

// Launching again brings the window forward: un-minimised, raised above
// another application's window and active.
TEST_F(AppGlueX11Test, LaunchingAgainRaisesAndActivatesTheMainWindow) {
    AppDelegate delegate;
    WindowManager::shared().showMainWindow();
    CVMainWindow* window = WindowManager::shared().mainWindow();
    ASSERT_TRUE(test::waitUntil([&] { return activeWindow() == window->winId(); }));

    test::TargetAppProcess other;
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(other.activate());
    ASSERT_NE(activeWindow(), window->winId());
    delegate.applicationShouldHandleReopen(WindowManager::shared().isMainWindowVisible());
    EXPECT_TRUE(test::waitUntil([&] { return activeWindow() == window->winId(); }))
        << "a covered window comes forward";

    window->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return window->isMinimized(); }));
    ASSERT_TRUE(other.activate());
    delegate.applicationShouldHandleReopen(WindowManager::shared().isMainWindowVisible());
    EXPECT_TRUE(test::waitUntil([&] { return !window->isMinimized() && activeWindow() == window->winId(); }))
        << "a minimised window comes back";
}

// A link for another account while signed in: the main window comes up with
// the reason over it.
TEST_F(AppGlueX11Test, ALinkForAnotherAccountIsRefusedInTheMainWindow) {
    storeSession();
    ASSERT_TRUE(test::waitUntil([] { return AuthClient::shared().isSignedIn(); }));
    AppDelegate delegate;
    const auto bob = test::fixtureSession(u"bob@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) + 3600);
    delegate.handleGetURLEvent(
        u"quillory://auth-callback#access_token=%1&refresh_token=%2"_s.arg(bob.accessToken, bob.refreshToken));
    CVAlert* box = shownRefusal();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), u"This sign-in link is for a different account. Sign out first, then open the link again."_s);
    EXPECT_TRUE(WindowManager::shared().isMainWindowVisible());
    EXPECT_EQ(AuthClient::shared().session()->email, u"ada@example.com"_s);
}

// An old link whose session the backend has let go asks for a new link
// instead of showing the backend's words.
TEST_F(AppGlueX11Test, AnOldLinkWhoseSessionIsGoneAsksForANewOne) {
    storeSession();
    ASSERT_TRUE(test::waitUntil([] { return AuthClient::shared().isSignedIn(); }));
    AppDelegate delegate;
    const auto old = test::fixtureSession(u"ada@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) - 3600);
    // Its access token has expired, and the service no longer knows its refresh token.
    delegate.handleGetURLEvent(u"quillory://auth-callback#access_token=%1&refresh_token=forgotten"_s.arg(old.accessToken));
    CVAlert* box = shownRefusal();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), u"The sign-in link was malformed. Please request a new one."_s);
    EXPECT_GE(fixture.count("/auth/v1/token"), 1) << "the link's session was asked for";
    EXPECT_EQ(AuthClient::shared().session()->email, u"ada@example.com"_s);
}

// Signed out, a link nobody asked for names its account and waits for the
// user: declining keeps them signed out, agreeing signs in.
TEST_F(AppGlueX11Test, AnUnrequestedLinkAsksBeforeSigningIn) {
    ASSERT_FALSE(AuthClient::shared().isSignedIn());
    AppDelegate delegate;
    const auto eve = test::fixtureSession(u"eve@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) + 3600);
    const QString link = u"quillory://auth-callback#access_token=%1&refresh_token=%2"_s.arg(eve.accessToken, eve.refreshToken);
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        LogCapture logs;
        delegate.handleGetURLEvent(link);
        CVAlert* box = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            CVMainWindow* window = WindowManager::shared().mainWindow();
            box = window ? window->findChild<CVAlert*>(QString::fromLatin1(SignInLinkDialogs::confirmationName))
                         : nullptr;
            return box && box->isVisible();
        }));
        EXPECT_EQ(box->title(), u"Sign in as eve@example.com?"_s);
        EXPECT_FALSE(AuthClient::shared().isSignedIn()) << "nothing happens before the answer";
        for (CVButton* button : box->buttons())
            if (button->text() == (agree ? u"&Sign In"_s : u"&Don't Sign In"_s)) button->click();
        if (agree) {
            ASSERT_TRUE(test::waitUntil([] { return AuthClient::shared().isSignedIn(); }));
            EXPECT_EQ(AuthClient::shared().session()->email, u"eve@example.com"_s);
        } else {
            // The link's handling ends with the answer.
            ASSERT_TRUE(test::waitUntil([&] { return logs.contains(u"Magic-link handling failed"_s); }));
            EXPECT_FALSE(AuthClient::shared().isSignedIn());
            EXPECT_FALSE(WindowManager::shared().mainWindow()->findChild<CVAlert*>(
                QString::fromLatin1(SignInLinkDialogs::refusalName)))
                << "a declined link needs no refusal";
        }
    }
}

// Started as the app starts with a link nobody asked for: declined, the
// sign-in screen fills the main window without a scroll bar through every
// showcase card, and a press of the shortcut while signed out brings the
// window back the same.
TEST_F(AppGlueX11Test, TheSignInScreenFitsTheMainWindowAfterADeclinedLinkAndAPress) {
    ASSERT_TRUE(platform::SyntheticKeys::isAvailable());
    UserDefaults::standard().remove(QString::fromLatin1(CVMainWindow::frameAutosaveName));
    CorvaneApp app;
    app.delegate().setTrayAvailability([] { return true; });
    app.start();
    const auto eve = test::fixtureSession(u"eve@example.com"_s, double(QDateTime::currentSecsSinceEpoch()) + 3600);
    app.delegate().handleGetURLEvent(
        u"quillory://auth-callback#access_token=%1&refresh_token=%2"_s.arg(eve.accessToken, eve.refreshToken));
    CVAlert* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        CVMainWindow* window = WindowManager::shared().mainWindow();
        box = window ? window->findChild<CVAlert*>(QString::fromLatin1(SignInLinkDialogs::confirmationName)) : nullptr;
        return box && box->isVisible();
    }));
    QPointer<CVAlert> question(box);
    CVMainWindow* window = WindowManager::shared().mainWindow();
    auto* area = window->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    test::ShowCounter verticalBar(area->verticalScrollBar());
    test::ShowCounter horizontalBar(area->horizontalScrollBar());
    // Fits: the content is exactly the viewport, and no bar has shown so far.
    auto fits = [&] {
        return !area->verticalScrollBar()->isVisible() && !area->horizontalScrollBar()->isVisible() &&
               area->widget()->size() == area->viewport()->size();
    };
    auto expectFits = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(test::waitUntil(fits)) << "content " << area->widget()->height() << " high in a viewport of "
                                           << area->viewport()->height();
        EXPECT_EQ(verticalBar.count, 0);
        EXPECT_EQ(horizontalBar.count, 0);
    };

    ASSERT_TRUE(test::waitUntil([&] { return question->isActiveWindow(); }));
    hold({}, XK_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !question; })) << "Escape did not answer the question";
    ASSERT_FALSE(AuthClient::shared().isSignedIn());
    auto* root = window->findChild<RootView*>();
    ASSERT_TRUE(root && root->screen() == RootView::Screen::signIn);
    auto* showcase = window->findChild<SignInShowcase*>();
    ASSERT_TRUE(showcase);
    expectFits("declined");

    // Each card comes in once, the first one back again at the end.
    for (int i = 0; i < int(SignInShowcase::builtInSlides().size()); ++i) {
        showcase->advanceSlide();
        expectFits("a new card");
    }

    window->close();
    ASSERT_TRUE(test::waitUntil([&] { return app.delegate().isMainHotkeyActive(); }));
    hold({XK_Control_L, XK_Alt_L}, XK_y);
    ASSERT_TRUE(test::waitUntil([&] { return window->isVisible(); })) << "the press did not bring the window back";
    expectFits("shown by the shortcut");
}
