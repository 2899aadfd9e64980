#include "capture/AppClassification.h"

#include "platform/Workspace.h"

#include <span>

namespace corvane {

namespace {

struct OwnKeys {
    const char* id;
    PasteChord paste;
};

// The one table of terminals. The X11 ids are the class part of WM_CLASS as
// each program sets it on its windows; checked by running the program under
// Xvfb and reading WM_CLASS with xprop: XTerm (xterm), URxvt (urxvt). The
// others follow the programs' own sources or their desktop files'
// StartupWMClass. xterm and urxvt bind Shift+Insert to paste PRIMARY (their
// Ctrl+Shift+C/V arrive as ^C/^V); the others paste CLIPBOARD on Ctrl+Shift+V.
constexpr OwnKeys terminals[] = {
    // original desktop
    {"com.apple.Terminal", PasteChord::controlShiftV},
    {"com.googlecode.iterm2", PasteChord::controlShiftV},
    {"dev.warp.Warp-Stable", PasteChord::controlShiftV},
    {"io.alacritty", PasteChord::controlShiftV},
    {"net.kovidgoyal.kitty", PasteChord::controlShiftV},
    {"com.mitchellh.ghostty", PasteChord::controlShiftV},
    {"com.github.wez.wezterm", PasteChord::controlShiftV},
    {"com.wezfurlong.wezterm", PasteChord::controlShiftV},
    // X11
    {"XTerm", PasteChord::shiftInsert},
    {"UXTerm", PasteChord::shiftInsert},
    {"URxvt", PasteChord::shiftInsert},
    {"Gnome-terminal", PasteChord::controlShiftV},
    {"gnome-terminal-server", PasteChord::controlShiftV},
    {"konsole", PasteChord::controlShiftV},
    {"Xfce4-terminal", PasteChord::controlShiftV},
    {"kitty", PasteChord::controlShiftV},
    {"Alacritty", PasteChord::controlShiftV},
    {"Tilix", PasteChord::controlShiftV},
    {"org.wezfurlong.wezterm", PasteChord::controlShiftV},
    {"Terminator", PasteChord::controlShiftV},
    {"Lxterminal", PasteChord::controlShiftV},
    {"Mate-terminal", PasteChord::controlShiftV},
    {"qterminal", PasteChord::controlShiftV},
    {"st-256color", PasteChord::controlShiftV},
    {"foot", PasteChord::controlShiftV},
    {"terminology", PasteChord::controlShiftV},
    {"Sakura", PasteChord::controlShiftV},
    {"Guake", PasteChord::controlShiftV},
    {"Tilda", PasteChord::controlShiftV},
    {"kgx", PasteChord::controlShiftV},
    {"org.gnome.Console", PasteChord::controlShiftV},
    {"org.gnome.Ptyxis", PasteChord::controlShiftV},
    {"dev.warp.Warp", PasteChord::controlShiftV},
    {"cool-retro-term", PasteChord::controlShiftV},
    {"tabby", PasteChord::controlShiftV},
    {"Hyper", PasteChord::controlShiftV},
    {"deepin-terminal", PasteChord::controlShiftV},
};

// Editors that take Ctrl+C as a prefix key: a Ctrl+C leaves them waiting for
// the next key, which is then lost. Emacs (WM_CLASS class "Emacs") owns
// PRIMARY while a region is active, and yanks CLIPBOARD on Ctrl+Y.
constexpr OwnKeys editors[] = {
    {"org.gnu.Emacs", PasteChord::controlY},
    {"Emacs", PasteChord::controlY},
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

std::optional<PasteChord> pasteChordOf(const std::optional<QString>& appId) {
    if (!appId) return std::nullopt;
    for (std::span<const OwnKeys> table : {std::span<const OwnKeys>(terminals), std::span<const OwnKeys>(editors)})
        for (const auto& entry : table)
            if (*appId == QLatin1String(entry.id)) return entry.paste;
    return std::nullopt;
}

bool hasOwnCopyKey(const std::optional<QString>& appId) { return pasteChordOf(appId).has_value(); }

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
