#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

// How the capture treats the frontmost application, by its app id. Each set
// holds the identifiers of the original desktop and the X11 app ids (WM_CLASS
// class) of the same applications; see AppClassification.cpp for sources.

// Terminals: read through what is highlighted in them (PRIMARY), never sent
// a copy chord, written back with the paste chord each one binds, and shown
// the terminal tip when nothing is highlighted.
const QSet<QString>& terminalBundleIds();

// The paste chord an application with keys of its own binds, and the
// selection that chord pastes.
enum class PasteChord {
    controlShiftV,  // Ctrl+Shift+V, pastes CLIPBOARD
    shiftInsert,    // Shift+Insert, pastes PRIMARY (xterm, urxvt)
    controlY,       // Ctrl+Y, Emacs' yank, pastes CLIPBOARD
};
// Absent for an application whose copy and paste keys are the usual Ctrl+C
// and Ctrl+V.
std::optional<PasteChord> pasteChordOf(const std::optional<QString>& appId);
// Applications whose copy key is not Ctrl+C (the terminals, and editors such
// as Emacs that take Ctrl+C as a prefix): read from what is highlighted in
// them (PRIMARY), never sent Ctrl+C or Ctrl+A, written back with their own
// paste chord.
bool hasOwnCopyKey(const std::optional<QString>& appId);
// Compose applications: copied with select-all first, written back by paste.
const QSet<QString>& composeAppBundleIds();

bool isTerminalApp(const std::optional<QString>& appId);
bool isComposeApp(const std::optional<QString>& appId);

// True when `appId` is this application's own id. An absent id is never ours,
// unless this application has no id either.
bool isOwnApp(const std::optional<QString>& appId);

}  // namespace corvane
