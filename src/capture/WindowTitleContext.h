#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// The focused window's title as a hint of where the text came from, for the
// editors, development environments and terminals of `bundleIds`, when the
// smart context switch is on. Titles are masked before they leave the machine.
namespace WindowTitleContext {

inline constexpr int maxLength = 200;

// The applications whose window title is sent (their macOS and Linux ids).
const QSet<QString>& bundleIds();

// The sanitised title of the frontmost application's active window, or none.
std::optional<QString> focusedWindowTitle(const std::optional<QString>& bundleId);

// The rules for a raw title: trimmed, sanitised, cut to 200 UTF-16 units
// (200 characters when the cut would split a surrogate pair); none when empty.
std::optional<QString> prepareTitle(const QString& rawTitle);

// Masks the home folder, user folders and e-mail addresses, replaces
// characters that would break the request's layout, folds white space.
QString sanitize(const QString& title);
// The same with an explicit home folder and user name (tests).
QString sanitize(const QString& title, const QString& homePath, const QString& userName);

// Cut to `limit` UTF-16 units; when that would split a surrogate pair, the
// first `limit` characters instead.
QString cutTitle(const QString& title, int limit = maxLength);

}  // namespace WindowTitleContext

// The title for the capture: only with the smart context switch on and for a
// listed application.
std::optional<QString> windowTitleContext(const std::optional<QString>& bundleId);

}  // namespace corvane
