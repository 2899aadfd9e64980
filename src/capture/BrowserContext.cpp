/*
 * Reads the address of the web page a browser is showing from its accessibility tree. The lookup
 * goes from the process to its application element, on to the active window, and from there to a
 * showing web document that carries an address. A single stored flag remembers that desktop
 * accessibility was off when an address was wanted; a successful read or a passed check clears it.
 */
#include "capture/BrowserContext.h"

#include <atspi/atspi.h>

#include "core/Log.h"
#include "core/UserDefaults.h"
#include "platform/AccessibilityElement.h"
#include "platform/AccessibilityTrust.h"
#include "platform/Workspace.h"

namespace corvane::BrowserContext {
namespace {

const Log& log() {
    static const Log instance("browser-context");
    return instance;
}

constexpr int documentSearchBudget = 600;

// Document attributes that carry the address: Firefox names it "DocURL",
// Chromium "URI"; "URL" is the generic spelling some toolkits use.
const char* const addressAttributes[] = {"DocURL", "URI", "URL"};

// The first attribute that has a value wins, in the order of addressAttributes.
std::optional<QString> addressOf(const platform::AccessibilityElement& document) {
    for (const char* name : addressAttributes)
        if (auto value = document.documentAttribute(QString::fromLatin1(name))) return value;
    return std::nullopt;
}

// An active window ends the search at once; otherwise the first showing one is used. The result is
// a null element when the application has no readable children or no window in either state, and
// callers must test for that.
platform::AccessibilityElement activeWindow(const platform::AccessibilityElement& application) {
    const auto windows = application.children();
    if (!windows) return {};
    platform::AccessibilityElement showing;
    for (const platform::AccessibilityElement& window : *windows) {
        if (window.hasState(ATSPI_STATE_ACTIVE)) return window;
        if (showing.isNull() && window.hasState(ATSPI_STATE_SHOWING)) showing = window;
    }
    return showing;
}

}  // namespace

// Matching is exact and case-sensitive, which is why the Linux ids appear in both spellings, such
// as "Chromium" and "chromium".
const QSet<QString>& bundleIds() {
    static const QSet<QString> ids = {
        // macOS identifiers
        QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome"),
        QStringLiteral("company.thebrowser.Browser"), QStringLiteral("com.brave.Browser"),
        QStringLiteral("com.microsoft.edgemac"),
        // Linux app ids (WM_CLASS class) of the same browsers, and Firefox
        QStringLiteral("Google-chrome"), QStringLiteral("google-chrome"), QStringLiteral("Chromium"),
        QStringLiteral("chromium"), QStringLiteral("Brave-browser"), QStringLiteral("brave-browser"),
        QStringLiteral("Microsoft-edge"), QStringLiteral("microsoft-edge"), QStringLiteral("firefox"),
        QStringLiteral("firefox-esr"), QStringLiteral("Firefox"), QStringLiteral("Firefox-esr"),
    };
    return ids;
}

bool isBrowser(const std::optional<QString>& bundleId) {
    return bundleId && bundleIds().contains(*bundleId);
}

// The id decides whether the browser is supported and names it in the log; the element tree is
// found through the process id alone.
std::optional<QString> frontTabURL(const QString& bundleId, qint64 processId) {
    if (!bundleIds().contains(bundleId)) return std::nullopt;
    const platform::AccessibilityElement application = platform::AccessibilityElement::applicationOfProcess(processId);
    const platform::AccessibilityElement window = activeWindow(application);
    platform::AccessibilityElement document;
    if (!window.isNull()) {
        int budget = documentSearchBudget;
        // Background tabs keep their documents in the tree, not showing.
        document = window.findDescendant(
            [](const platform::AccessibilityElement& element) {
                // The address is read last, so the attribute calls are made just for web documents
                // that are showing. A showing document without an address does not match, and the
                // search can go on to another one.
                return element.role() == ATSPI_ROLE_DOCUMENT_WEB && element.hasState(ATSPI_STATE_SHOWING) &&
                       addressOf(element).has_value();
            },
            budget);
    }
    // The search hands back the element and not the address, so it is read again here. A page that
    // closed in between can still end up without one.
    const auto address = document.isNull() ? std::nullopt : addressOf(document);
    if (!address) {
        // Chromium-based browsers expose their pages only while desktop
        // accessibility is on: remember that the user has to allow it.
        if (!platform::AccessibilityTrust::isDesktopAccessibilityEnabled()) {
            log().debug(QStringLiteral("No tab address for %1; desktop accessibility is off").arg(bundleId));
            recordPermissionDenied();
        } else {
            // Accessibility is on, so the failure has some other cause and the stored flag stays
            // as it was.
            log().debug(QStringLiteral("No tab address exposed by %1").arg(bundleId));
        }
        return std::nullopt;
    }
    log().info(QStringLiteral("BrowserContext URL captured for %1").arg(bundleId));
    clearPermissionDenied();
    return address;
}

// Expects the id of the application in front: the process comes from the workspace at the time of
// the call, and the two are not compared.
std::optional<QString> frontTabURL(const std::optional<QString>& bundleId) {
    if (!isBrowser(bundleId)) return std::nullopt;
    const auto front = platform::Workspace::frontmostApplication();
    if (!front || front->pid <= 0) {
        log().debug(QStringLiteral("No frontmost browser process for %1").arg(*bundleId));
        return std::nullopt;
    }
    return frontTabURL(*bundleId, front->pid);
}

// Shows no dialog in spite of its name: it checks the desktop setting, updates the stored flag to
// match and returns the answer.
bool primePermissionDialog() {
    if (platform::AccessibilityTrust::isDesktopAccessibilityEnabled()) {
        log().info(QStringLiteral("Browser tab addresses readable (desktop accessibility on)"));
        clearPermissionDenied();
        return true;
    }
    log().debug(QStringLiteral("primePermissionDialog: desktop accessibility is off"));
    recordPermissionDenied();
    return false;
}

void recordPermissionDenied() {
    UserDefaults::standard().setBool(QString::fromLatin1(permissionDeniedKey), true);
}

// Writes only when the flag is set, because this runs after each successful address read and would
// otherwise store the same value again and again.
void clearPermissionDenied() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolValue(QString::fromLatin1(permissionDeniedKey), false))
        defaults.setBool(QString::fromLatin1(permissionDeniedKey), false);
}

}  // namespace corvane::BrowserContext
