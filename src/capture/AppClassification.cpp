#include "capture/AppClassification.h"

#include "platform/Workspace.h"

namespace corvane {

namespace {

struct Terminal {
    const char* id;
    TerminalPaste paste;
};

// The one table of terminals. The X11 ids are the class part of WM_CLASS as
// each program sets it on its windows; checked by running the program under
// Xvfb and reading WM_CLASS with xprop: XTerm (xterm), URxvt (urxvt). The
// others follow the programs' own sources or their desktop files'
// StartupWMClass. xterm and urxvt bind Shift+Insert to paste PRIMARY (their
// Ctrl+Shift+C/V arrive as ^C/^V); the others paste CLIPBOARD on Ctrl+Shift+V.
constexpr Terminal terminals[] = {
    // original desktop
    {"com.apple.Terminal", TerminalPaste::controlShiftV},
    {"com.googlecode.iterm2", TerminalPaste::controlShiftV},
    {"dev.warp.Warp-Stable", TerminalPaste::controlShiftV},
    {"io.alacritty", TerminalPaste::controlShiftV},
    {"net.kovidgoyal.kitty", TerminalPaste::controlShiftV},
    {"com.mitchellh.ghostty", TerminalPaste::controlShiftV},
    {"com.github.wez.wezterm", TerminalPaste::controlShiftV},
    {"com.wezfurlong.wezterm", TerminalPaste::controlShiftV},
    // X11
    {"XTerm", TerminalPaste::shiftInsert},
    {"UXTerm", TerminalPaste::shiftInsert},
    {"URxvt", TerminalPaste::shiftInsert},
    {"Gnome-terminal", TerminalPaste::controlShiftV},
    {"gnome-terminal-server", TerminalPaste::controlShiftV},
    {"konsole", TerminalPaste::controlShiftV},
    {"Xfce4-terminal", TerminalPaste::controlShiftV},
    {"kitty", TerminalPaste::controlShiftV},
    {"Alacritty", TerminalPaste::controlShiftV},
    {"Tilix", TerminalPaste::controlShiftV},
    {"org.wezfurlong.wezterm", TerminalPaste::controlShiftV},
    {"Terminator", TerminalPaste::controlShiftV},
    {"Lxterminal", TerminalPaste::controlShiftV},
    {"Mate-terminal", TerminalPaste::controlShiftV},
    {"qterminal", TerminalPaste::controlShiftV},
    {"st-256color", TerminalPaste::controlShiftV},
    {"foot", TerminalPaste::controlShiftV},
    {"terminology", TerminalPaste::controlShiftV},
    {"Sakura", TerminalPaste::controlShiftV},
    {"Guake", TerminalPaste::controlShiftV},
    {"Tilda", TerminalPaste::controlShiftV},
    {"kgx", TerminalPaste::controlShiftV},
    {"org.gnome.Console", TerminalPaste::controlShiftV},
    {"org.gnome.Ptyxis", TerminalPaste::controlShiftV},
    {"dev.warp.Warp", TerminalPaste::controlShiftV},
    {"cool-retro-term", TerminalPaste::controlShiftV},
    {"tabby", TerminalPaste::controlShiftV},
    {"Hyper", TerminalPaste::controlShiftV},
    {"deepin-terminal", TerminalPaste::controlShiftV},
};

}  // namespace

const QSet<QString>& terminalBundleIds() {
    static const QSet<QString> ids = [] {
        QSet<QString> set;
        for (const auto& t : terminals) set.insert(QString::fromLatin1(t.id));
        return set;
    }();
    return ids;
}

std::optional<TerminalPaste> terminalPaste(const std::optional<QString>& appId) {
    if (!appId) return std::nullopt;
    for (const auto& t : terminals)
        if (*appId == QLatin1String(t.id)) return t.paste;
    return std::nullopt;
}

const QSet<QString>& composeAppBundleIds() {
    static const QSet<QString> ids{
        // original desktop
        QStringLiteral("com.microsoft.VSCode"), QStringLiteral("com.todesktop.230313mzl4w4u92"),
        QStringLiteral("com.cursor.Cursor"), QStringLiteral("com.anthropic.claudefordesktop"),
        // X11: Visual Studio Code (and its open builds), Cursor, the desktop chat app
        QStringLiteral("Code"), QStringLiteral("code-oss"), QStringLiteral("VSCodium"),
        QStringLiteral("Cursor"), QStringLiteral("Claude"),
    };
    return ids;
}

bool isTerminalApp(const std::optional<QString>& appId) {
    return appId && terminalBundleIds().contains(*appId);
}

bool isComposeApp(const std::optional<QString>& appId) {
    return appId && composeAppBundleIds().contains(*appId);
}

bool isOwnApp(const std::optional<QString>& appId) {
    const QString own = platform::Workspace::ownAppId();
    if (own.isEmpty()) return !appId.has_value();
    return appId && *appId == own;
}

}  // namespace corvane
