#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "OnboardingTestSupport.h"
#include "QtTestSupport.h"
#include "capture/HotkeyBinding.h"
#include "capture/HotkeyService.h"
#include "capture/MainHotkeyAccess.h"
#include "onboarding/OnboardingView.h"
#include "platform/SyntheticKeys.h"
#include "platform/X11Connection.h"
#include "XEventBarrier.h"

using namespace corvane;
using Practice = OnboardingViewModel::Practice;
using Step = OnboardingViewModel::Step;

namespace {

// Ctrl+Alt+J: a combination neither openbox nor other tests use.
constexpr quint32 keyJ = 38;
constexpr quint32 ctrlAlt = HotkeyBinding::control | HotkeyBinding::option;

void pressShortcut() { platform::SyntheticKeys::sendChord({XK_Control_L, XK_Alt_L}, XK_j); }

// The window that has the keyboard on the X server (not Qt's idea of it).
xcb_window_t inputFocus() {
    xcb_connection_t* c = platform::X11Connection::connection();
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return focus;
}

// Every key sent so far has reached the app and been handled.
void settle() { ASSERT_TRUE(test::passXEventBarrier()); }

}  // namespace

// The real grab on the X server: while the practice step is on screen the
// saved shortcut is released and its press, now delivered to our focused
// window, starts the practice run; once the step is gone the global hotkey
// answers again.
TEST(PracticeShortcutX11Test, ThePracticeStepTakesTheShortcutFromTheGlobalGrab) {
    ASSERT_TRUE(platform::SyntheticKeys::isAvailable());
    HotkeyBinding::save({keyJ, ctrlAlt});
    HotkeyService mainHotkey;
    int globalPresses = 0;
    auto registerMain = [&] {
        const HotkeyBinding saved = HotkeyBinding::load();
        (void)mainHotkey.registerHotkey(saved.keyCode, saved.modifiers, [&] { ++globalPresses; });
    };
    registerMain();
    ASSERT_TRUE(mainHotkey.isRegistered());
    MainHotkeyAccess::suspend = [&] { mainHotkey.unregister(); };
    MainHotkeyAccess::resume = registerMain;

    test::SignInBackend backend;
    test::SwitchableTrust trust;
    auto view = std::make_unique<OnboardingView>(std::function<void()>{},
                                                 OnboardingView::Environment{backend.auth.get(), trust.check(), [] {}});
    view->resize(900, 640);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return view->isActiveWindow(); }));
    ASSERT_TRUE(test::waitUntil([&] { return inputFocus() == xcb_window_t(view->winId()); }))
        << "the window manager never gave the window the keyboard";

    view->model().setStep(Step::practice);
    EXPECT_FALSE(mainHotkey.isRegistered());
    // The ungrab and the focus must have reached the server before the press.
    settle();
    pressShortcut();
    ASSERT_TRUE(test::waitUntil([&] { return view->model().practice() != Practice::idle; }));
    settle();
    EXPECT_EQ(globalPresses, 0);

    view->model().setStep(Step::done);
    EXPECT_TRUE(mainHotkey.isRegistered());
    settle();
    pressShortcut();
    ASSERT_TRUE(test::waitUntil([&] { return globalPresses == 1; }));

    view.reset();
    MainHotkeyAccess::suspend = nullptr;
    MainHotkeyAccess::resume = nullptr;
}
