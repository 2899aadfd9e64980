/*
 * Turns the front window's title into a short, masked hint. windowTitleContext() checks the switch
 * and the application, focusedWindowTitle() fetches the title from the workspace, and
 * prepareTitle() trims, masks and cuts it. Each of these can end with no value, which callers must
 * expect as an ordinary result.
 */
#include "capture/WindowTitleContext.h"

#include <QDir>
#include <QRegularExpression>

#include <unistd.h>
#include <pwd.h>

#include "core/Log.h"
#include "capture/AccessibilityCapture.h"
#include "capture/BrowserContext.h"
#include "core/UserDefaults.h"
#include "core/TextClusters.h"
#include "platform/Workspace.h"

namespace corvane {
namespace {

const Log& log() {
    static const Log instance("window-title-context");
    return instance;
}

QString currentUserName() {
    // The account database comes first; USER counts only when it has no entry. The name is copied
    // into the QString at once because getpwuid() may reuse its storage on a later call.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

// Every run of white space, Unicode's included (no-break and em spaces, line
// and paragraph separators), becomes one space.
QString foldWhitespace(const QString& text) {
    // Skipping empty parts also drops blanks at both ends, so a text of nothing but blanks becomes
    // empty.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return text.split(blanks, Qt::SkipEmptyParts).join(u' ');
}

}  // namespace

namespace WindowTitleContext {

// Matching is exact and case-sensitive: "Code" is found, "code" is not. Ids listed in both groups
// are simply kept once by the set.
const QSet<QString>& bundleIds() {
    static const QSet<QString> ids = {
        // macOS identifiers
        QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("com.microsoft.VSCode"),
        QStringLiteral("com.exafunction.windsurf"), QStringLiteral("com.codeium.windsurf"),
        QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("dev.zed.Zed"), QStringLiteral("com.jetbrains.intellij"),
        QStringLiteral("com.jetbrains.intellij.ce"), QStringLiteral("com.jetbrains.pycharm"),
        QStringLiteral("com.jetbrains.pycharm.ce"), QStringLiteral("com.jetbrains.WebStorm"),
        QStringLiteral("com.jetbrains.goland"), QStringLiteral("com.jetbrains.rubymine"),
        QStringLiteral("com.jetbrains.CLion"), QStringLiteral("com.jetbrains.rider"),
        QStringLiteral("com.jetbrains.PhpStorm"), QStringLiteral("com.jetbrains.datagrip"),
        QStringLiteral("com.jetbrains.AppCode"), QStringLiteral("com.apple.Terminal"),
        QStringLiteral("com.googlecode.iterm2"), QStringLiteral("dev.warp.Warp-Stable"),
        QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("org.alacritty"), QStringLiteral("net.kovidgoyal.kitty"),
        // The same applications on Linux (WM_CLASS class)
        QStringLiteral("Cursor"), QStringLiteral("Code"), QStringLiteral("Windsurf"), QStringLiteral("dev.zed.Zed"),
        QStringLiteral("Zed"), QStringLiteral("jetbrains-idea"), QStringLiteral("jetbrains-idea-ce"),
        QStringLiteral("jetbrains-pycharm"), QStringLiteral("jetbrains-pycharm-ce"), QStringLiteral("jetbrains-webstorm"),
        QStringLiteral("jetbrains-goland"), QStringLiteral("jetbrains-rubymine"), QStringLiteral("jetbrains-clion"),
        QStringLiteral("jetbrains-rider"), QStringLiteral("jetbrains-phpstorm"), QStringLiteral("jetbrains-datagrip"),
        QStringLiteral("dev.warp.Warp"), QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("Alacritty"),
        QStringLiteral("kitty"),
    };
    return ids;
}

QString sanitize(const QString& title) {
    return sanitize(title, QDir::homePath(), currentUserName());
}

// The steps build on each other, with folding last to clear up the spaces the earlier ones leave.
// With the home folder /home/sam, "/home/sam/notes [draft]" becomes "~/notes [draft]", then loses
// its brackets, and ends as "~/notes draft".
QString sanitize(const QString& title, const QString& homePath, const QString& userName) {
    QString out = title;
    // A home folder of "/" would turn every slash in the title into "~", and an empty search text
    // would match between all characters.
    if (!homePath.isEmpty() && homePath != u"/") out.replace(homePath, QStringLiteral("~"));
    // Catches user folders that differ from the home folder, such as /home/sam when home is
    // elsewhere. With an empty name the bare "/home/" of any path would be replaced.
    if (!userName.isEmpty()) {
        out.replace(QStringLiteral("/Users/") + userName, QStringLiteral("~"));
        out.replace(QStringLiteral("/home/") + userName, QStringLiteral("~"));
    }
    // No dot is needed after the @, so the user and machine pair in a terminal's title is masked
    // as well.
    static const QRegularExpression email(QStringLiteral("\\b[a-zA-Z0-9._-]+@[a-zA-Z0-9.-]+\\b"));
    if (email.isValid()) out.replace(email, QStringLiteral("~@host"));
    // Replaced by spaces rather than removed, so the words on either side stay apart.
    out.replace(u'[', u' ');
    out.replace(u']', u' ');
    out.replace(QChar(0x2028), u' ');
    out.replace(QChar(0x2029), u' ');
    // Takes the colon away in any letter case: "APP_CONTEXT: x" becomes "app_context_ x".
    out.replace(QStringLiteral("app_context:"), QStringLiteral("app_context_"), Qt::CaseInsensitive);
    return foldWhitespace(out);
}

QString cutTitle(const QString& title, int limit) {
    return TextClusters::leftWithoutSplittingPairs(title, limit);
}

std::optional<QString> focusedWindowTitle(const std::optional<QString>& bundleId) {
    if (!bundleId || !bundleIds().contains(*bundleId)) return std::nullopt;
    if (!isAccessibilityTrusted()) {
        log().debug(QStringLiteral("AX not trusted; skipping title read"));
        return std::nullopt;
    }
    const auto front = platform::Workspace::frontmostApplication();
    if (!front) return std::nullopt;
    // An application can be in front without a focused window; 0 stands for that.
    if (front->window == 0) {
        log().debug(QStringLiteral("No focused window (status=%1)").arg(noValueStatus));
        return std::nullopt;
    }
    return prepareTitle(front->title);
}

// The cut comes last because masking changes the length, and cutting first could leave part of a
// path or address that the masks no longer recognise. The second empty test is needed too: "[]"
// passes the first but is empty once sanitised.
std::optional<QString> prepareTitle(const QString& rawTitle) {
    const QString trimmed = rawTitle.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QString clean = sanitize(trimmed);
    if (clean.isEmpty()) return std::nullopt;
    return cutTitle(clean);
}

}  // namespace WindowTitleContext

// The switch is read on every call and is off by default, so a change applies from the next
// capture.
std::optional<QString> windowTitleContext(const std::optional<QString>& bundleId) {
    if (!UserDefaults::standard().boolValue(QString::fromLatin1(BrowserContext::smartContextEnabledKey), false))
        return std::nullopt;
    if (!bundleId || !WindowTitleContext::bundleIds().contains(*bundleId)) return std::nullopt;
    return WindowTitleContext::focusedWindowTitle(bundleId);
}

}  // namespace corvane
