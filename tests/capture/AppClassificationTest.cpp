/*
 * Checks the tables that decide how an application is treated and which keys are sent to it. An
 * application id is matched against the terminal and compose sets, and it also yields an optional
 * paste chord. That chord is then the third argument of the key translation, where an empty value
 * stands for an ordinary application. The tests compare values only, and no key is sent.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "capture/AppClassification.h"
#include "capture/SyntheticKeystrokes.h"
#include "platform/Workspace.h"

using namespace corvane;

namespace {

// Matching is exact, case included: "XTerm" is a terminal and "xterm" is not, "Code" is a compose
// application and "code" is not. A missing id belongs to neither set, and no id may be in both.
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
    // The second field is the process id, and it outranks the name: our pid under another name is
    // ours, and our name under pid 1 is not. Only pid 0, meaning unknown, lets the name decide.
    EXPECT_TRUE(platform::Workspace::isOwnApp({QStringLiteral("Other"), QCoreApplication::applicationPid(), 1, {}}));
    EXPECT_FALSE(platform::Workspace::isOwnApp({own, 1, 1, {}})) << "the pid decides when it is known";
    EXPECT_TRUE(platform::Workspace::isOwnApp({own, 0, 1, {}}));
}

// For an ordinary application the command flag turns into the left Control key. With a paste chord
// given, command and V become that chord, which may change the key too: Shift+Insert for one,
// Ctrl+Y for another. Chords that already use Control and plain keys pass through unchanged.
TEST(AppClassificationTest, CommandChordsBecomeControlAndTerminalsGetOnlyThePasteChordTheyBind) {
    using P = std::optional<PasteChord>;
    const P ordinary;
    const P xterm = PasteChord::shiftInsert;
    const P vte = PasteChord::controlShiftV;
    const P emacs = PasteChord::controlY;
    struct Case {
        quint16 keyCode;
        quint64 flags;
        P terminal;
        // Compared in order, so where a chord has both modifiers Control must come before Shift.
        std::vector<quint32> modifiers;
        quint32 keysym;
    };
    const Case cases[] = {
        {KeyCode::c, EventFlag::command, ordinary, {XK_Control_L}, XK_c},
        {KeyCode::v, EventFlag::command, ordinary, {XK_Control_L}, XK_v},
        {KeyCode::a, EventFlag::command, ordinary, {XK_Control_L}, XK_a},
        {KeyCode::v, EventFlag::command, xterm, {XK_Shift_L}, XK_Insert},
        {KeyCode::v, EventFlag::command, vte, {XK_Control_L, XK_Shift_L}, XK_v},
        {KeyCode::e, EventFlag::control, xterm, {XK_Control_L}, XK_e},
        {KeyCode::u, EventFlag::control, vte, {XK_Control_L}, XK_u},
        {KeyCode::v, EventFlag::command, emacs, {XK_Control_L}, XK_y},
        {KeyCode::deleteBackward, 0, emacs, {}, XK_BackSpace},
        {KeyCode::a, 0, ordinary, {}, XK_a},
    };
    for (const auto& c : cases) {
        auto chord = keyChordFor(c.keyCode, c.flags, c.terminal);
        ASSERT_TRUE(chord) << c.keyCode;
        EXPECT_EQ(chord->modifierKeysyms, c.modifiers) << c.keyCode << " terminal=" << c.terminal.has_value();
        EXPECT_EQ(chord->keysym, c.keysym);
    }
    // No copy or select-all chord ever reaches a terminal: xterm reads even
    // Ctrl+Shift+C as ^C and would interrupt the running program.
    // Nor to Emacs, where Ctrl+C is a prefix that swallows the next key.
    for (const P& terminal : {xterm, vte, emacs}) {
        EXPECT_FALSE(keyChordFor(KeyCode::c, EventFlag::command, terminal));
        EXPECT_FALSE(keyChordFor(KeyCode::a, EventFlag::command, terminal));
    }
    EXPECT_FALSE(keyChordFor(10, EventFlag::command, ordinary)) << "no key for an unknown code";
}

// The answer is empty for an application that pastes the usual way. Emacs shows that having a
// chord and a copy key of its own doesn't make an application a terminal.
TEST(AppClassificationTest, EachApplicationWithKeysOfItsOwnPastesWithTheChordItBinds) {
    for (const char* id : {"XTerm", "UXTerm", "URxvt"})
        EXPECT_EQ(pasteChordOf(QString::fromLatin1(id)), PasteChord::shiftInsert) << id;
    for (const char* id : {"Gnome-terminal", "gnome-terminal-server", "konsole", "Xfce4-terminal", "kitty", "Alacritty",
                           "Tilix", "org.wezfurlong.wezterm"})
        EXPECT_EQ(pasteChordOf(QString::fromLatin1(id)), PasteChord::controlShiftV) << id;
    EXPECT_EQ(pasteChordOf(QStringLiteral("Emacs")), PasteChord::controlY);
    EXPECT_TRUE(hasOwnCopyKey(QStringLiteral("Emacs")));
    EXPECT_FALSE(isTerminalApp(QStringLiteral("Emacs"))) << "no terminal tip, no kill-line";
    EXPECT_TRUE(hasOwnCopyKey(QStringLiteral("XTerm")));
    EXPECT_FALSE(hasOwnCopyKey(QStringLiteral("Mousepad")));
    EXPECT_FALSE(pasteChordOf(QStringLiteral("Mousepad")));
    EXPECT_FALSE(pasteChordOf(std::nullopt));
    // Guards additions to the terminal set. An id without a chord would look like an ordinary
    // application to the key translation, which then answers the copy command with Ctrl+C.
    for (const QString& id : terminalBundleIds()) EXPECT_TRUE(pasteChordOf(id)) << id.toStdString();
}

}  // namespace
