#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// How the capture treats the frontmost application, by its app id. Each set
// holds the identifiers of the original desktop and the X11 app ids (WM_CLASS
// class) of the same applications; see AppClassification.cpp for sources.

// Terminals: read by the caret line, copied and pasted with Ctrl+Shift+C/V,
// and shown the terminal tip when nothing is copied.
const QSet<QString>& terminalBundleIds();
// Compose applications: copied with select-all first, written back by paste.
const QSet<QString>& composeAppBundleIds();

bool isTerminalApp(const std::optional<QString>& appId);
bool isComposeApp(const std::optional<QString>& appId);

// True when `appId` is this application's own id. An absent id is never ours,
// unless this application has no id either.
bool isOwnApp(const std::optional<QString>& appId);

}  // namespace corvane
