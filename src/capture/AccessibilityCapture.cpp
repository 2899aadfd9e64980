#include "capture/AccessibilityCapture.h"

#include <algorithm>

#include <atspi/atspi.h>

#include "capture/AppClassification.h"
#include "capture/AttachmentDetection.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/AccessibilityFocusTracker.h"
#include "platform/AccessibilityTrust.h"
#include "platform/AtspiSession.h"
#include "platform/SyntheticKeys.h"
#include "platform/Workspace.h"

namespace corvane {
namespace {

const Log& captureLog() {
    static const Log instance("capture");
    return instance;
}

const Log& permissionLog() {
    static const Log instance("permission");
    return instance;
}

constexpr double settlePollSeconds = 0.025;

// The one longer wait a press gives an application in front that is on the
// bus but let a call run into the usual timeout (busy, or a slow machine).
constexpr int patientCallTimeoutMs = 2500;

// Stands in the text for an embedded object (a link, a paragraph of a web page).
constexpr QChar objectReplacement(0xFFFC);

// Empty, or embedded objects with at most white space between them (a web
// page selected whole reads as one U+FFFC per paragraph): no text to improve.
bool onlyEmbeddedObjects(const QString& text) {
    const bool objects = text.contains(objectReplacement);
    return std::all_of(text.cbegin(), text.cend(),
                       [objects](QChar c) { return c == objectReplacement || (objects && c.isSpace()); });
}

// The bus name of the process's application when it is on the bus and its
// reads are being skipped because a call to it ran into the timeout; empty
// otherwise.
QString silentApplicationBus(std::optional<qint64> processId) {
    if (!processId) return {};
    const auto application = platform::AccessibilityElement::applicationOfProcess(*processId);
    if (application.isNull()) return {};
    const QString bus = application.busName();
    return platform::AtspiSession::isUnresponsive(bus) ? bus : QString();
}

// The focused element of the application in front. One that is slow on the
// bus gets one longer wait: giving up on it at the usual timeout would leave
// only the copy road, whose keys would reach whatever it focuses, password
// fields included.
platform::AccessibilityElement focusedElementOf(const SourceApplication& application, ReadNotes* notes) {
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    platform::AccessibilityElement element = tracker.focusedElement(application.processId, true);
    if (!element.isNull()) return element;
    const QString bus = silentApplicationBus(application.processId);
    if (bus.isEmpty()) return element;
    captureLog().debug(QStringLiteral("Application in front is slow on the accessibility bus; waiting once more"));
    platform::AtspiSession::forgetUnresponsive(bus);
    {
        const platform::AtspiSession::PatientCalls patient(patientCallTimeoutMs);
        element = tracker.focusedElement(application.processId, true);
    }
    if (element.isNull() && notes && platform::AtspiSession::isUnresponsive(bus)) notes->applicationSilent = true;
    return element;
}

// True when the process's application is on the bus with something inside
// its windows. Chromium-based applications without renderer accessibility
// show only empty frames: no focus will ever be named there.
bool exposesWidgets(qint64 processId) {
    const auto application = platform::AccessibilityElement::applicationOfProcess(processId);
    const auto windows = application.isNull() ? std::nullopt : application.children();
    if (!windows) return false;
    return std::any_of(windows->cbegin(), windows->cend(), [](const platform::AccessibilityElement& window) {
        const auto inside = window.children(1);
        return inside && !inside->isEmpty();
    });
}

bool isLineTerminator(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0085);
}

AttachmentList attachmentsFor(const QString& countedText, const AttachmentList& walked) {
    AttachmentList all = Attachments::placeholderAttachments(countedText);
    all.append(walked);
    return Attachments::dedupeAttachments(all);
}

void setAttachments(CapturedSelection& result, const QString& countedText, AttachmentReading reading) {
    if (reading == AttachmentReading::now) {
        result.attachments = attachmentsFor(countedText, Attachments::detectAttachments(result.elementRef));
        return;
    }
    Attachments::AttachmentWalk walk = Attachments::startDetectingAttachments(result.elementRef);
    result.readAttachments = [countedText, walked = std::move(walk.result)] { return attachmentsFor(countedText, walked()); };
    result.attachmentsRead = std::move(walk.finished);
}

}  // namespace

bool isAccessibilityTrusted() {
    return platform::AccessibilityTrust::isTrusted();
}

bool requestAccessibilityTrust() {
    const bool trusted = platform::AccessibilityTrust::isTrusted();
    // From launch on, follow the focus so captures know the focused element.
    if (trusted) platform::AccessibilityFocusTracker::shared().start();
    permissionLog().info(QStringLiteral("Accessibility trust=%1").arg(trusted ? 1 : 0));
    return trusted;
}

void openAccessibilitySettings() {
    platform::AccessibilityTrust::enableDesktopAccessibility();
    platform::AccessibilityTrust::openDesktopAccessibilitySettings();
}

std::optional<QString> copyAccessibilityString(const platform::AccessibilityElement& element, const QString& attribute) {
    if (element.isNull()) return std::nullopt;
    if (attribute == u"AXSelectedText") return element.selectedText();
    if (attribute == u"AXValue") return element.text();
    if (attribute == u"AXTitle") return element.name();
    if (attribute == u"AXDescription") return element.description();
    if (attribute == u"AXRole") return element.roleName();
    // Only where the toolkit offers them as object attributes.
    if (attribute == u"AXHelp") return element.attribute(helpAttribute());
    if (attribute == u"AXFilename") return element.attribute(fileNameAttribute());
    return std::nullopt;
}

QString helpAttribute() {
    return QStringLiteral("help-text");
}

QString fileNameAttribute() {
    return QStringLiteral("filename");
}

bool terminalHasActiveSelection(const platform::AccessibilityElement& element) {
    const auto range = element.selectedTextRange();
    return range && range->length > 0;
}

QString lineAt(const QString& value, int location) {
    const int length = value.size();
    const int position = qBound(0, location, length);
    int start = position;
    while (start > 0 && !isLineTerminator(value.at(start - 1))) --start;
    int end = position;
    while (end < length && !isLineTerminator(value.at(end))) ++end;
    if (end < length) {
        // The terminator belongs to the line ("\r\n" counts as one).
        end += (value.at(end) == u'\r' && end + 1 < length && value.at(end + 1) == u'\n') ? 2 : 1;
    }
    return value.mid(start, end - start).trimmed();
}

QString caretLineText(const QString& value, const platform::AccessibilityElement& element) {
    const auto range = element.selectedTextRange();
    if (!range) return QString();
    return lineAt(value, range->location);
}

SourceApplication frontmostSourceApplication() {
    SourceApplication application;
    if (const auto front = platform::Workspace::frontmostApplication()) {
        if (!front->appId.isEmpty()) application.bundleId = front->appId;
        if (front->pid > 0) application.processId = front->pid;
    }
    application.isTerminal = isTerminalApp(application.bundleId);
    return application;
}

bool isPasswordField(const platform::AccessibilityElement& element) {
    return element.role() == ATSPI_ROLE_PASSWORD_TEXT;
}

bool isReadOnlyField(const platform::AccessibilityElement& element) {
    return !element.hasState(ATSPI_STATE_EDITABLE);
}

std::optional<CapturedSelection> captureAccessibilitySelection(ReadNotes* notes, AttachmentReading reading) {
    return captureAccessibilitySelection(frontmostSourceApplication(), notes, reading);
}

std::optional<CapturedSelection> captureAccessibilitySelection(const SourceApplication& application, ReadNotes* notes,
                                                               AttachmentReading reading) {
    if (notes) *notes = ReadNotes{};
    if (!isAccessibilityTrusted()) {
        captureLog().debug(QStringLiteral("AX not trusted; skipping selection read"));
        return std::nullopt;
    }
    platform::AccessibilityFocusTracker::shared().start();
    const platform::AccessibilityElement element = focusedElementOf(application, notes);
    if (element.isNull()) {
        captureLog().debug(QStringLiteral("No focused AX element (status=%1)").arg(noValueStatus));
        if (notes && application.processId && !notes->applicationSilent)
            notes->noFocusedElement = exposesWidgets(*application.processId);
        return std::nullopt;
    }
    return captureSelectionFrom(element, application, reading, notes);
}

QCoro::Task<std::optional<CapturedSelection>> captureAccessibilitySelectionOnceKeysAreUp(double settleSeconds,
                                                                                        AttachmentReading reading,
                                                                                        ReadNotes* notes) {
    co_await platform::SyntheticKeys::waitForUserKeysUp();
    Scheduler& clock = Scheduler::current();
    const double deadline = clock.now() + settleSeconds;
    for (;;) {
        ReadNotes found;
        auto read = captureAccessibilitySelection(&found, reading);
        if (!found.noFocusedElement || clock.now() >= deadline) {
            captureLog().debug(QStringLiteral("AX read after the keys were up (element=%1)").arg(found.noFocusedElement ? 0 : 1));
            if (notes) *notes = found;
            co_return read;
        }
        co_await clock.sleep(settlePollSeconds);
    }
}

std::optional<CapturedSelection> captureSelectionFrom(const platform::AccessibilityElement& element,
                                                      const SourceApplication& application, AttachmentReading reading,
                                                      ReadNotes* notes) {
    if (element.isNull()) return std::nullopt;
    // Neither its selection nor its value: both are the secret, or its mask.
    if (isPasswordField(element)) {
        captureLog().debug(QStringLiteral("Focused element is a password field; nothing read"));
        if (notes) notes->passwordField = true;
        return std::nullopt;
    }

    if (!application.isTerminal) {
        // The selected text and where it lies, in one read.
        const auto selection = element.selection();
        const std::optional<QString> selected =
            selection ? std::optional<QString>(selection->text) : std::nullopt;
        // A selection of embedded objects alone (a web page selected whole)
        // is no text, and the field's value is not what the user selected.
        if (selected && !selected->isEmpty() && onlyEmbeddedObjects(*selected)) {
            captureLog().debug(QStringLiteral("AX selection holds only embedded objects; caller should try clipboard fallback"));
            return std::nullopt;
        }
        // Untrimmed on purpose: a selection of spaces still counts.
        if (selected && !selected->isEmpty()) {
            captureLog().debug(QStringLiteral("AX selection capture (%1 chars)").arg(selected->size()));
            CapturedSelection result;
            result.text = *selected;
            result.elementRef = element;
            result.sourceBundleId = application.bundleId;
            result.source = CapturedSelection::Source::selection;
            setAttachments(result, *selected, reading);
            if (selection->range.length > 0) {
                result.selectedRange = selection->range;
                result.textAtCapture = selection->whole;
            }
            result.readOnly = isReadOnlyField(element);
            return result;
        }
    }

    const auto value = copyAccessibilityString(element, QStringLiteral("AXValue"));
    if (value) {
        QString fieldText;
        if (value->contains(u'\n') && application.bundleId && application.isTerminal) {
            if (terminalHasActiveSelection(element)) {
                captureLog().debug(QStringLiteral("Terminal has active selection; deferring to clipboard fallback"));
                return std::nullopt;
            }
            fieldText = caretLineText(*value, element);
        } else {
            fieldText = value->trimmed();
        }
        if (!onlyEmbeddedObjects(fieldText)) {
            captureLog().debug(QStringLiteral("AX field-value capture (%1 chars)").arg(fieldText.size()));
            CapturedSelection result;
            result.text = fieldText;
            result.elementRef = element;
            result.sourceBundleId = application.bundleId;
            result.source = CapturedSelection::Source::fieldValue;
            // A terminal takes its line back as typed keys, whatever its text says.
            result.readOnly = !application.isTerminal && isReadOnlyField(element);
            setAttachments(result, *value, reading);
            return result;
        }
    }

    captureLog().debug(QStringLiteral("No AX selection or field value; caller should try clipboard fallback"));
    return std::nullopt;
}

}  // namespace corvane
