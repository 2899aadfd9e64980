#include "capture/AppClassification.h"

#include "platform/Workspace.h"

namespace corvane {

// The X11 ids are the class part of WM_CLASS as each program sets it on its
// windows. Checked by running the program under Xvfb and reading WM_CLASS
// with xprop: XTerm (xterm). The others follow the programs' own sources or
// their desktop files' StartupWMClass (see the release notes of the capture
// layer for the list).
const QSet<QString>& terminalBundleIds() {
    static const QSet<QString> ids{
        // original desktop
        QStringLiteral("com.apple.Terminal"), QStringLiteral("com.googlecode.iterm2"),
        QStringLiteral("dev.warp.Warp-Stable"), QStringLiteral("io.alacritty"),
        QStringLiteral("net.kovidgoyal.kitty"), QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("com.github.wez.wezterm"), QStringLiteral("com.wezfurlong.wezterm"),
        // X11
        QStringLiteral("Gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"), QStringLiteral("XTerm"), QStringLiteral("UXTerm"),
        QStringLiteral("kitty"), QStringLiteral("Alacritty"), QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("Tilix"), QStringLiteral("Terminator"),
        QStringLiteral("Xfce4-terminal"), QStringLiteral("Lxterminal"), QStringLiteral("Mate-terminal"),
        QStringLiteral("qterminal"), QStringLiteral("URxvt"), QStringLiteral("st-256color"),
        QStringLiteral("foot"), QStringLiteral("terminology"), QStringLiteral("Sakura"),
        QStringLiteral("Guake"), QStringLiteral("Tilda"), QStringLiteral("kgx"),
        QStringLiteral("org.gnome.Console"), QStringLiteral("org.gnome.Ptyxis"), QStringLiteral("dev.warp.Warp"),
        QStringLiteral("cool-retro-term"), QStringLiteral("tabby"), QStringLiteral("Hyper"),
        QStringLiteral("deepin-terminal"),
    };
    return ids;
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
