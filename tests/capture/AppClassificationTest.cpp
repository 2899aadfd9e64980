#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "capture/AppClassification.h"
#include "capture/SyntheticKeystrokes.h"
#include "platform/Workspace.h"

using namespace corvane;

namespace {

TEST(AppClassificationTest, SetsHoldTheOriginalAndTheX11Ids) {
    for (const char* id : {"com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp-Stable", "io.alacritty",
                           "net.kovidgoyal.kitty", "com.mitchellh.ghostty", "com.github.wez.wezterm",
                           "com.wezfurlong.wezterm", "Gnome-terminal", "konsole", "XTerm", "kitty", "Alacritty",
                           "org.wezfurlong.wezterm", "Tilix"})
        EXPECT_TRUE(isTerminalApp(QString::fromLatin1(id))) << id;
    for (const char* id : {"com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.cursor.Cursor",
                           "com.anthropic.claudefordesktop", "Code", "Cursor"})
        EXPECT_TRUE(isComposeApp(QString::fromLatin1(id))) << id;
    for (const char* id : {"firefox", "xterm", "code", "Gedit", ""}) {
        EXPECT_FALSE(isTerminalApp(QString::fromLatin1(id))) << id;
        EXPECT_FALSE(isComposeApp(QString::fromLatin1(id))) << id;
    }
    EXPECT_FALSE(isTerminalApp(std::nullopt));
    EXPECT_FALSE(isComposeApp(std::nullopt));
    EXPECT_FALSE(terminalBundleIds().intersects(composeAppBundleIds()));
}

TEST(AppClassificationTest, OwnAppIsOurWindowClass) {
    const QString own = platform::Workspace::ownAppId();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(own, QCoreApplication::applicationName());
    EXPECT_TRUE(isOwnApp(own));
    EXPECT_FALSE(isOwnApp(std::nullopt));
    EXPECT_FALSE(isOwnApp(QStringLiteral("XTerm")));
    EXPECT_TRUE(platform::Workspace::isOwnApp({QStringLiteral("Other"), QCoreApplication::applicationPid(), 1, {}}));
    EXPECT_FALSE(platform::Workspace::isOwnApp({own, 1, 1, {}})) << "the pid decides when it is known";
    EXPECT_TRUE(platform::Workspace::isOwnApp({own, 0, 1, {}}));
}

TEST(AppClassificationTest, CommandChordsBecomeControlAndShiftInTerminals) {
    struct Case {
        quint16 keyCode;
        quint64 flags;
        bool terminal;
        std::vector<quint32> modifiers;
        quint32 keysym;
    };
    const Case cases[] = {
        {KeyCode::c, EventFlag::command, false, {XK_Control_L}, XK_c},
        {KeyCode::c, EventFlag::command, true, {XK_Control_L, XK_Shift_L}, XK_c},
        {KeyCode::v, EventFlag::command, true, {XK_Control_L, XK_Shift_L}, XK_v},
        {KeyCode::a, EventFlag::command, true, {XK_Control_L}, XK_a},
        {KeyCode::v, EventFlag::command, false, {XK_Control_L}, XK_v},
        {KeyCode::e, EventFlag::control, true, {XK_Control_L}, XK_e},
        {KeyCode::u, EventFlag::control, true, {XK_Control_L}, XK_u},
        {KeyCode::c, EventFlag::control, true, {XK_Control_L}, XK_c},
        {KeyCode::a, 0, false, {}, XK_a},
    };
    for (const auto& c : cases) {
        auto chord = keyChordFor(c.keyCode, c.flags, c.terminal);
        ASSERT_TRUE(chord);
        EXPECT_EQ(chord->modifierKeysyms, c.modifiers) << c.keyCode << " terminal=" << c.terminal;
        EXPECT_EQ(chord->keysym, c.keysym);
    }
    EXPECT_FALSE(keyChordFor(10, EventFlag::command, false)) << "no key for an unknown code";
}

}  // namespace
