/*
 * Checks how the desktop is recognised from four session strings and how a key code with a
 * modifier mask is written for GNOME, sway and Qt. The strings are passed as arguments, so the
 * results don't depend on the session the tests run in. The last test covers the quoting of a
 * program path in sway's binding line.
 */
#include <gtest/gtest.h>

#include "platform/KeyTable.h"
#include "platform/WaylandDesktop.h"

using namespace corvane::platform;

namespace {

TEST(WaylandDesktopTest, TheSessionVariablesNameTheDesktop) {
    struct Case {
        const char* wayland;
        const char* type;
        const char* current;
        const char* sway;
        WaylandDesktop expected;
    };
    // A desktop name alone is not enough: the first two rows name KDE and GNOME but have neither a
    // Wayland display nor the type "wayland", so they give none. Either sign suffices, as the
    // fourth row has only the type and the sixth only the display, where the socket path
    // identifies sway.
    const Case cases[] = {
        {"", "x11", "KDE", "", WaylandDesktop::none},
        {"", "", "GNOME", "", WaylandDesktop::none},
        {"wayland-0", "wayland", "KDE", "", WaylandDesktop::kde},
        {"", "wayland", "ubuntu:GNOME", "", WaylandDesktop::gnome},
        {"wayland-0", "wayland", "sway", "", WaylandDesktop::sway},
        {"wayland-1", "", "", "/run/user/1000/sway-ipc.sock", WaylandDesktop::sway},
        {"wayland-0", "wayland", "Hyprland", "", WaylandDesktop::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wayland) + "|" + c.type + "|" + c.current + "|" + c.sway);
        EXPECT_EQ(waylandDesktopOf(c.wayland, c.type, c.current, c.sway), c.expected);
    }
}

TEST(WaylandDesktopTest, EachDesktopWritesTheCombinationItsOwnWay) {
    constexpr quint32 ctrlAlt = KeyTable::controlMask | KeyTable::optionMask;
    constexpr quint32 all = KeyTable::allModifiers;
    EXPECT_EQ(gnomeAccelerator(49, ctrlAlt), QStringLiteral("<Control><Alt>space"));
    EXPECT_EQ(gnomeAccelerator(0, all), QStringLiteral("<Control><Alt><Shift><Super>a"));
    EXPECT_EQ(swayCombination(49, ctrlAlt), QStringLiteral("Ctrl+Mod1+space"));
    // The same mask bit has a different name in each form: commandMask is Mod4 here, <Super> for
    // GNOME and Meta for Qt.
    EXPECT_EQ(swayCombination(122, KeyTable::commandMask | KeyTable::shiftMask), QStringLiteral("Shift+Mod4+F1"));
    EXPECT_EQ(qtKeyCombination(49, ctrlAlt), int(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space));
    EXPECT_EQ(qtKeyCombination(0, KeyTable::commandMask), int(Qt::MetaModifier | Qt::Key_A));
    // Keys with no name or no Qt key of their own.
    EXPECT_FALSE(gnomeAccelerator(10, ctrlAlt));
    EXPECT_FALSE(qtKeyCombination(82, ctrlAlt)) << "keypad 0";
}

// The program's path goes to a shell: whatever it holds stays one word.
TEST(WaylandDesktopTest, TheSwayLineKeepsAnyProgramPathOneWord) {
    EXPECT_EQ(swayBindingLine(49, KeyTable::controlMask | KeyTable::optionMask, QStringLiteral("/usr/bin/quillory-capture")),
              QStringLiteral("bindsym --no-repeat Ctrl+Mod1+space exec '/usr/bin/quillory-capture'"));
    // Nothing can be escaped inside single quotes, so the quote in "it's" closes the string, adds
    // \' and opens it again. The $(...) stays literal because it remains within quotes.
    EXPECT_EQ(shellQuoted(QStringLiteral("/home/a b/it's $(rm -rf ~)/quillory-capture")),
              QStringLiteral("'/home/a b/it'\\''s $(rm -rf ~)/quillory-capture'"));
}

}  // namespace
