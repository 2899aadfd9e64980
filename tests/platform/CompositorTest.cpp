// Whether a compositing manager runs, followed as one comes and goes: another
// X client takes the compositor's selection, then quits without handing it on.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include "QtTestSupport.h"
#include "platform/Compositor.h"
#include "platform/X11Connection.h"

using namespace corvane;

namespace {

// A stand-in compositor: it only owns _NET_WM_CM_S0, as a real one does.
class SelectionHolder {
public:
    SelectionHolder() : c_(xcb_connect(nullptr, nullptr)) {}
    ~SelectionHolder() { quit(); }

    bool take() {
        if (xcb_connection_has_error(c_)) return false;
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, platform::X11Connection::rootWindow(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const platform::XcbReply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 13, "_NET_WM_CM_S0"), nullptr));
        if (!atom) return false;
        xcb_set_selection_owner(c_, window, atom->atom, XCB_CURRENT_TIME);
        // A round trip: the server has handled the change when this returns.
        return platform::XcbReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)) !=
               nullptr;
    }
    void quit() {
        if (c_) xcb_disconnect(c_);
        c_ = nullptr;
    }

private:
    xcb_connection_t* c_;
};

TEST(CompositorTest, FollowsACompositorThatStartsAndQuits) {
    if (platform::compositingManagerRunning()) GTEST_SKIP() << "a compositing manager runs";
    for (int round = 0; round < 2; ++round) {
        SelectionHolder compositor;
        ASSERT_TRUE(compositor.take());
        EXPECT_TRUE(test::waitUntil([] { return platform::compositingManagerRunning(); })) << "round " << round;
        compositor.quit();
        EXPECT_TRUE(test::waitUntil([] { return !platform::compositingManagerRunning(); })) << "round " << round;
    }
}

// KWin's blur effect announces itself on the root while it is loaded, and
// the effect can be turned off and on while the compositor runs.
TEST(CompositorTest, FollowsTheBlurEffectComingAndGoing) {
    if (platform::compositingManagerRunning()) GTEST_SKIP() << "a compositing manager runs";
    SelectionHolder compositor;
    ASSERT_TRUE(compositor.take());
    ASSERT_TRUE(test::waitUntil([] { return platform::compositingManagerRunning(); }));
    xcb_connection_t* effect = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(effect));
    const platform::XcbReply<xcb_intern_atom_reply_t> blur(
        xcb_intern_atom_reply(effect, xcb_intern_atom(effect, 0, 30, "_KDE_NET_WM_BLUR_BEHIND_REGION"), nullptr));
    ASSERT_TRUE(blur);
    const xcb_window_t root = platform::X11Connection::rootWindow();
    // No effect loaded to begin with, whatever the root held.
    xcb_delete_property(effect, root, blur->atom);
    xcb_flush(effect);
    EXPECT_TRUE(test::waitUntil([] { return !platform::blurBehindOffered(); }));
    for (int round = 0; round < 2; ++round) {
        const quint32 none = 0;
        xcb_change_property(effect, XCB_PROP_MODE_REPLACE, root, blur->atom, XCB_ATOM_CARDINAL, 32, 1, &none);
        xcb_flush(effect);
        EXPECT_TRUE(test::waitUntil([] { return platform::blurBehindOffered(); })) << "round " << round;
        xcb_delete_property(effect, root, blur->atom);
        xcb_flush(effect);
        EXPECT_TRUE(test::waitUntil([] { return !platform::blurBehindOffered(); })) << "round " << round;
    }
    // Announced when the compositor quits: no compositor, no blur.
    const quint32 none = 0;
    xcb_change_property(effect, XCB_PROP_MODE_REPLACE, root, blur->atom, XCB_ATOM_CARDINAL, 32, 1, &none);
    xcb_flush(effect);
    EXPECT_TRUE(test::waitUntil([] { return platform::blurBehindOffered(); }));
    compositor.quit();
    EXPECT_TRUE(test::waitUntil([] { return !platform::blurBehindOffered(); }));
    xcb_delete_property(effect, root, blur->atom);
    xcb_flush(effect);
    xcb_disconnect(effect);
}

}  // namespace
