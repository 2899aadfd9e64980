#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// The front tab's address of a browser, read from the accessible document of
// the browser's active window. Browsers expose it only while desktop
// accessibility is on; when it is off, that is remembered in
// "Corvane.smartContextPermissionDenied" until a read succeeds again.
namespace BrowserContext {

inline constexpr const char* permissionDeniedKey = "Corvane.smartContextPermissionDenied";
inline constexpr const char* smartContextEnabledKey = "Corvane.smartContextEnabled";

// The browsers whose tab address is read (macOS ids and Linux app ids).
const QSet<QString>& bundleIds();
bool isBrowser(const std::optional<QString>& bundleId);

// The front tab's address of the frontmost application, or none.
std::optional<QString> frontTabURL(const std::optional<QString>& bundleId);
// The same for a known browser process.
std::optional<QString> frontTabURL(const QString& bundleId, qint64 processId);

// True when browsers can be asked (desktop accessibility on); records the
// refusal otherwise. Never turns anything on.
bool primePermissionDialog();

void recordPermissionDenied();
void clearPermissionDenied();

}  // namespace BrowserContext

}  // namespace corvane
