#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "capture/CapturedSelection.h"
#include "platform/AccessibilityElement.h"

namespace corvane {

// The frontmost application as the reader needs it.
struct SourceApplication {
    std::optional<QString> bundleId;  // app id (WM_CLASS class)
    std::optional<qint64> processId;
    bool isTerminal = false;
};

// Status numbers the log lines carry where the original API reported its
// error codes: no value (nothing focused) and a refused attribute.
inline constexpr int noValueStatus = -25212;
inline constexpr int refusedStatus = -25205;

// The frontmost application (app id, process, terminal or not).
SourceApplication frontmostSourceApplication();

// Trust: an X11 session with XTest (see platform::AccessibilityTrust). Logs
// "Accessibility trust=…", starts the focus tracker when trusted, and answers;
// never changes any desktop setting. Called at launch.
bool requestAccessibilityTrust();
// The plain check, without the log line.
bool isAccessibilityTrusted();
// The user's explicit "Grant": turns desktop accessibility on, then opens the
// desktop's accessibility settings where one is known.
void openAccessibilitySettings();

// What a read found out besides the text.
struct ReadNotes {
    // The application shows its widgets on the bus, yet names no focused
    // element (a toolkit that reports no focus while the hotkey's key grab
    // lasts).
    bool noFocusedElement = false;
    // The focused element is a password field: nothing was read, and no copy
    // may be tried either.
    bool passwordField = false;
    // The application in front is on the bus but did not answer even the
    // longer wait: what has its focus is unknown (it may be a password
    // field), so no keys may be sent to it either.
    bool applicationSilent = false;
};

// A password field: its text is hidden on screen (AT-SPI role "password
// text"), and what the bus answers for it is the mask or the secret itself.
bool isPasswordField(const platform::AccessibilityElement& element);
// A text field that says it cannot be edited (no editable state).
bool isReadOnlyField(const platform::AccessibilityElement& element);

// When a read gathers the attachment labels around the element: at once, or
// on a worker thread while the caller goes on to put something on the screen,
// collected through CapturedSelection::readAttachments.
enum class AttachmentReading { now, later };

// Reads the focused element of the frontmost application, right after a
// hotkey press (the element that had the focus before the hotkey's key grab
// counts). `notes`, when given, tells why a read gave nothing: no focused
// element in an application that shows its widgets on the bus, or a password
// field.
std::optional<CapturedSelection> captureAccessibilitySelection(ReadNotes* notes = nullptr,
                                                               AttachmentReading reading = AttachmentReading::now);
// The same for the application in front as the caller has just read it.
std::optional<CapturedSelection> captureAccessibilitySelection(const SourceApplication& application, ReadNotes* notes,
                                                               AttachmentReading reading);
// The read again once the hotkey's keys are up, for applications that report
// no focus while the grab lasts: polls for at most `settleSeconds` until the
// application names a focused element, then reads it.
QCoro::Task<std::optional<CapturedSelection>> captureAccessibilitySelectionOnceKeysAreUp(
    double settleSeconds = 0.3, AttachmentReading reading = AttachmentReading::now, ReadNotes* notes = nullptr);
// The same for a given focused element and application (no trust check).
// A selection or value of nothing but object replacement characters (U+FFFC,
// embedded objects such as a web page's paragraphs) is no text: it gives
// nothing, and the clipboard road copies the real text. A password field is
// never read: it gives nothing, with `notes->passwordField` set.
std::optional<CapturedSelection> captureSelectionFrom(const platform::AccessibilityElement& element,
                                                      const SourceApplication& application,
                                                      AttachmentReading reading = AttachmentReading::now,
                                                      ReadNotes* notes = nullptr);

// "AXSelectedText", "AXValue", "AXTitle", "AXDescription", "AXHelp",
// "AXFilename", "AXRole" read as a string; none when absent or failing.
std::optional<QString> copyAccessibilityString(const platform::AccessibilityElement& element, const QString& attribute);
// The object attributes that stand for "AXHelp" and "AXFilename".
QString helpAttribute();
QString fileNameAttribute();
// True when the element's selected range is not empty.
bool terminalHasActiveSelection(const platform::AccessibilityElement& element);
// The line of `value` that holds the element's caret, trimmed; empty when
// the caret cannot be read.
QString caretLineText(const QString& value, const platform::AccessibilityElement& element);
// The line of `value` holding UTF-16 position `location` (clamped to the
// end), trimmed. A line runs up to and including its terminator.
QString lineAt(const QString& value, int location);

}  // namespace corvane
