/*
 * Checks when the app asks Qt for X11 and how that wish is passed on. The first test feeds the
 * rule plain values; the second sets the environment that withPlatform reads and inspects the
 * argument list it returns. A choice by the user, in the environment or as an argument, leaves
 * Qt's platform alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/PlatformChoice.h"

using namespace corvane;

TEST(PlatformChoice, AWaylandSessionWithXWaylandRunsTheAppOnX11UnlessTheUserChose) {
    struct Case {
        const char* wayland;
        const char* sessionType;
        const char* display;
        const char* userPlatform;
        const char* expected;  // nullptr: Qt decides as usual
    };
    const Case cases[] = {
        {"wayland-0", "wayland", ":0", "", "xcb"},
        {"wayland-1", "", ":1", "", "xcb"},       // sway started by hand sets no session type
        {"", "wayland", ":0", "", "xcb"},          // a session whose display variable was cleared
        {"wayland-0", "wayland", ":0", "wayland", nullptr},
        {"wayland-0", "wayland", ":0", "xcb", nullptr},
        {"wayland-0", "wayland", "", "", nullptr},  // no XWayland
        {"", "x11", ":0", "", nullptr},
        {"", "", ":0", "", nullptr},
    };
    for (const Case& c : cases) {
        // Starting from a std::string makes each + join text; two bare char pointers could not be
        // added.
        SCOPED_TRACE(std::string(c.wayland) + "|" + c.sessionType + "|" + c.display + "|" + c.userPlatform);
        const auto platform = platform_choice::chosen(c.wayland, c.sessionType, c.display, c.userPlatform);
        if (c.expected) {
            ASSERT_TRUE(platform.has_value());
            EXPECT_EQ(*platform, QByteArray(c.expected));
        } else {
            EXPECT_FALSE(platform.has_value());
        }
    }
}

TEST(PlatformChoice, TheChoiceGoesOnTheCommandLineAndAUserChoiceThereStands) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("DISPLAY", ":0");
    // A value left here would count as the user's choice, and no platform would be added.
    qunsetenv("QT_QPA_PLATFORM");
    char program[] = "quillory", link[] = "quillory://x", option[] = "-platform", offscreen[] = "offscreen";

    char* plain[] = {program, link, nullptr};
    // The count leaves out the closing null. Two arguments plus the option and its value plus the
    // null make five entries, with the new pair straight after the program name.
    auto arguments = platform_choice::withPlatform(2, plain);
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_STREQ(arguments[0], "quillory");
    EXPECT_STREQ(arguments[1], "-platform");
    EXPECT_STREQ(arguments[2], "xcb");
    EXPECT_STREQ(arguments[3], "quillory://x");
    EXPECT_EQ(arguments[4], nullptr);

    char* chosenByUser[] = {program, option, offscreen, nullptr};
    arguments = platform_choice::withPlatform(3, chosenByUser);
    // Three arguments and the null: nothing was added.
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_STREQ(arguments[2], "offscreen");
    EXPECT_EQ(arguments[3], nullptr);
}
