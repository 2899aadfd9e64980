#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "QtTestSupport.h"
#include "capture/HotkeyService.h"
#include "core/Log.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeyTable.h"
#include "platform/KeyboardMap.h"
#include "platform/SyntheticKeys.h"
#include "platform/X11Connection.h"
#include "XEventBarrier.h"

using namespace corvane;
using platform::SyntheticKeys;

namespace {

// Ctrl+Alt+<key> combinations that neither openbox nor the other tests use.
constexpr quint32 keyJ = 38, keyK = 40, keyL = 37;
constexpr quint32 ctrlAlt = 0x1800;

// A person's chord: never within one tick of the server's millisecond clock
// after the last key was let go, since a press stamped with its release's
// time is how plain X marks a repeat of a held key.
void pressCtrlAlt(quint32 keysym) {
    QTest::qWait(20);
    SyntheticKeys::sendChord({XK_Control_L, XK_Alt_L}, keysym);
}

// Every key sent so far has reached the app and been handled.
void settle() { ASSERT_TRUE(test::passXEventBarrier()); }

quint16 pointerState() {
    auto* c = platform::X11Connection::connection();
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, platform::X11Connection::rootWindow()), nullptr);
    const quint16 mask = reply ? reply->mask : 0;
    std::free(reply);
    return mask;
}

void toggleLock(quint32 keysym) {
    SyntheticKeys::press(keysym);
    SyntheticKeys::release(keysym);
    platform::X11Connection::sync();
}

TEST(HotkeyServiceTest, PressRunsTheHandlerOnceAlsoWithNumLockAndCapsLock) {
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    EXPECT_EQ(service.assignedID(), 1u);
    EXPECT_EQ(service.registeredKeyCode(), keyJ);
    EXPECT_EQ(service.registeredModifiers(), ctrlAlt);

    pressCtrlAlt(XK_j);
    ASSERT_TRUE(test::waitUntil([&] { return presses >= 1; }));
    settle();
    EXPECT_EQ(presses, 1);

    const quint16 numLock = platform::KeyboardMap::modifierBitFor(XK_Num_Lock);
    ASSERT_NE(numLock, 0);
    toggleLock(XK_Num_Lock);
    toggleLock(XK_Caps_Lock);
    ASSERT_EQ(pointerState() & (numLock | platform::KeyTable::xLock), numLock | platform::KeyTable::xLock);
    pressCtrlAlt(XK_j);
    const bool arrived = test::waitUntil([&] { return presses >= 2; });
    toggleLock(XK_Num_Lock);
    toggleLock(XK_Caps_Lock);
    ASSERT_TRUE(arrived);
    settle();
    EXPECT_EQ(presses, 2);

    pressCtrlAlt(XK_k);  // another combination is not ours
    settle();
    EXPECT_EQ(presses, 2);
}

TEST(HotkeyServiceTest, UnregisterStopsPressesAndANewRegisterUsesANewId) {
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    const quint32 firstId = service.assignedID();
    service.unregister();
    EXPECT_FALSE(service.isRegistered());
    EXPECT_EQ(service.assignedID(), 0u);
    EXPECT_FALSE(service.registeredKeyCode());
    pressCtrlAlt(XK_j);
    settle();
    EXPECT_EQ(presses, 0);
    HotkeyService::dispatchHotKey(firstId);  // a stale id runs nothing
    EXPECT_EQ(presses, 0);

    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    EXPECT_GT(service.assignedID(), firstId);
    pressCtrlAlt(XK_j);
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }));
}

TEST(HotkeyServiceTest, RegisteringTheHeldCombinationOnlySwapsTheHandler) {
    HotkeyService service;
    int first = 0, second = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++first; }));
    const quint32 id = service.assignedID();
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++second; }));
    EXPECT_EQ(service.assignedID(), id);
    pressCtrlAlt(XK_j);
    ASSERT_TRUE(test::waitUntil([&] { return second == 1; }));
    settle();
    EXPECT_EQ(first, 0);

    // A rebind to a free combination moves the service there.
    ASSERT_TRUE(service.registerHotkey(keyL, ctrlAlt, [&] { ++second; }));
    EXPECT_GT(service.assignedID(), id);
    pressCtrlAlt(XK_j);
    settle();
    EXPECT_EQ(second, 1) << "the old combination is released";
    pressCtrlAlt(XK_l);
    EXPECT_TRUE(test::waitUntil([&] { return second == 2; }));
}

TEST(HotkeyServiceTest, ACombinationHeldByAnotherClientFailsAndTheOldOneKeepsWorking) {
    // Another X client grabs Ctrl+Alt+K first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    const xcb_keycode_t k = platform::KeyboardMap::keycode(XK_k);
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 0, screen->root, platform::KeyTable::xControl | platform::KeyTable::xMod1, k,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    LogCapture logs;
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    const quint32 id = service.assignedID();
    auto refused = service.registerHotkey(keyK, ctrlAlt, [&] { presses += 100; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HotkeyError::registrationFailed(-9878));
    EXPECT_EQ(refused.error().description(), "registrationFailed(-9878)");
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("RegisterEventHotKey failed status=-9878"), "hotkey"), 1);
    EXPECT_EQ(service.assignedID(), id);
    EXPECT_EQ(service.registeredKeyCode(), keyJ);

    pressCtrlAlt(XK_j);
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }));
    // Let go of the grab and wait for the server to take it, so the next
    // registration does not race the other client's disconnect.
    xcb_generic_error_t* ungrabbed = xcb_request_check(
        other, xcb_ungrab_key_checked(other, k, screen->root, platform::KeyTable::xControl | platform::KeyTable::xMod1));
    EXPECT_EQ(ungrabbed, nullptr);
    std::free(ungrabbed);
    xcb_disconnect(other);

    // The refused id was used up; the next registration gets a fresh one.
    ASSERT_TRUE(service.registerHotkey(keyK, ctrlAlt, [&] { ++presses; }));
    EXPECT_EQ(service.assignedID(), id + 2);
}

TEST(HotkeyServiceTest, AFailedHandlerInstallUsesNoIdAndIsRetried) {
    if (HotkeyService::eventHandlerInstalled()) GTEST_SKIP() << "needs a fresh process (ctest runs one per test)";
    platform::HotkeyGrabber::instance().failNextInstallForTesting(-108);
    HotkeyService service;
    auto failed = service.registerHotkey(keyJ, ctrlAlt, [] {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), HotkeyError::handlerInstallFailed(-108));
    EXPECT_EQ(failed.error().description(), "handlerInstallFailed(-108)");
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [] {}));
    EXPECT_EQ(service.assignedID(), 1u);
}

TEST(HotkeyServiceTest, TwoServicesCannotShareACombination) {
    HotkeyService a, b;
    ASSERT_TRUE(a.registerHotkey(keyJ, ctrlAlt, [] {}));
    auto refused = b.registerHotkey(keyJ, ctrlAlt, [] {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().status, -9878);
}

// Counts the key presses of one keycode that reach this client, repeats
// included.
class PressCounter : public QAbstractNativeEventFilter {
public:
    explicit PressCounter(xcb_keycode_t keycode) : keycode_(keycode) {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~PressCounter() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode_)
            ++presses;
        return false;
    }
    int presses = 0;

private:
    xcb_keycode_t keycode_;
};

// The X server repeats a held key (as release and press pairs with one
// timestamp on plain X): a person holding the hotkey still means one press.
TEST(HotkeyServiceTest, AHeldHotkeyRunsTheHandlerOnce) {
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyL, ctrlAlt, [&] { ++presses; }));
    PressCounter counter(platform::KeyboardMap::keycode(XK_l));
    SyntheticKeys::press(XK_Control_L);
    SyntheticKeys::press(XK_Alt_L);
    SyntheticKeys::press(XK_l);
    // Held until the server has repeated the key several times.
    const bool repeated = test::waitUntil([&] { return counter.presses >= 6; }, 4000);
    SyntheticKeys::release(XK_l);
    SyntheticKeys::release(XK_Alt_L);
    SyntheticKeys::release(XK_Control_L);
    ASSERT_TRUE(repeated) << "the X server did not repeat the held key";
    settle();
    EXPECT_EQ(presses, 1);

    // Let go and pressed again: a new press.
    pressCtrlAlt(XK_l);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 2; }));
    settle();
    EXPECT_EQ(presses, 2);
}

// Runs setxkbmap with `args`; the layout goes back to plain US when the
// guard ends.
struct Layout {
    explicit Layout(const QStringList& args) { set(args); }
    ~Layout() { set({QStringLiteral("us")}); }
    static void set(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("setxkbmap"), args);
        EXPECT_TRUE(p.waitForFinished()) << "setxkbmap";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

// A layout switched while the app runs reaches it as XKB events only: the
// key table and the hotkey's grab must follow them.
TEST(HotkeyServiceTest, TheKeyTableAndTheGrabFollowALayoutSwitch) {
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    const xcb_keycode_t qwertyC = platform::KeyboardMap::keycode(XK_c);
    ASSERT_NE(qwertyC, 0);
    {
        Layout dvorak({QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")});
        ASSERT_TRUE(test::waitUntil([&] { return platform::KeyboardMap::keycode(XK_c) != qwertyC; }))
            << "the key table still has the old layout";
        EXPECT_EQ(platform::KeyboardMap::baseKeysym(qwertyC), quint32(XK_j));
        // The hotkey's J sits on another key now; pressing it still works.
        pressCtrlAlt(XK_j);
        ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));
    }
    {
        // No group carries a Latin letter: a spare key carries it for a moment.
        Layout russian({QStringLiteral("ru")});
        ASSERT_TRUE(test::waitUntil([&] { return platform::KeyboardMap::keycode(XK_c) == 0; }));
        const auto spare = platform::KeyboardMap::bindSpareKey(XK_c);
        ASSERT_TRUE(spare);
        EXPECT_EQ(platform::KeyboardMap::keycode(XK_c), *spare);
        platform::KeyboardMap::unbindSpareKey(*spare, XK_c);
        EXPECT_EQ(platform::KeyboardMap::keycode(XK_c), 0);
        EXPECT_EQ(platform::KeyboardMap::baseKeysym(*spare), 0u);
    }
    {
        // A Latin letter in the second group is found there.
        Layout both({QStringLiteral("ru,us")});
        ASSERT_TRUE(test::waitUntil([&] { return platform::KeyboardMap::keycode(XK_c) == qwertyC; }));
    }
    ASSERT_TRUE(test::waitUntil([&] { return platform::KeyboardMap::keycode(XK_c) == qwertyC; }));
}

TEST(HotkeyServiceTest, HandlerPressTimeIsKeptForActivation) {
    HotkeyService service;
    int presses = 0;
    ASSERT_TRUE(service.registerHotkey(keyJ, ctrlAlt, [&] { ++presses; }));
    pressCtrlAlt(XK_j);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));
    EXPECT_NE(platform::HotkeyGrabber::instance().lastPressTime(), 0u);
    const auto keys = platform::HotkeyGrabber::instance().lastPressKeys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), platform::KeyboardMap::keycode(XK_j)), keys.end());
}

}  // namespace
