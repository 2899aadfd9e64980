// The application in front as AT-SPI reports it (how a Wayland session tells
// it), against a real GTK 3 target on the X display.
#include <gtest/gtest.h>

#include "GtkTarget.h"
#include "QtTestSupport.h"
#include "platform/AtspiSession.h"
#include "platform/WaylandDesktop.h"
#include "platform/Workspace.h"

using namespace corvane;
using namespace corvane::platform;

namespace {

TEST(ActiveAccessibleApplicationTest, TheApplicationWithTheActiveWindowIsInFront) {
    ASSERT_TRUE(AtspiSession::ensure());
    auto comesToFront = [](test::GtkTarget& target) {
        if (!target.start()) return false;
        target.focus(QStringLiteral("entry"));
        return test::waitUntil([&] {
            const auto active = activeAccessibleApplication();
            return active && active->pid == target.pid();
        }, 10000);
    };
    test::GtkTarget first{QStringLiteral("front-first")};
    ASSERT_TRUE(comesToFront(first));
    // A second window takes the keyboard: it is in front now.
    test::GtkTarget second{QStringLiteral("front-second")};
    ASSERT_TRUE(comesToFront(second));

    // On a Wayland session the front application comes from AT-SPI; where its
    // window is also the active X window, with the X window and class.
    const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-test");
    const auto front = Workspace::frontmostApplication();
    qputenv("WAYLAND_DISPLAY", saved);
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->pid, second.pid());
    EXPECT_NE(front->window, 0u);
    EXPECT_FALSE(front->appId.isEmpty());

    // Gone: no longer in front.
    second.stop();
    ASSERT_TRUE(test::waitUntil([&] {
        const auto active = activeAccessibleApplication();
        return !active || active->pid != second.pid();
    }, 10000));
}

}  // namespace
