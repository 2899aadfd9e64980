// The capture and the replace writer end to end against real target
// processes that have the keyboard focus: the Qt helper application (with and
// without accessibility) and the GTK 3 target.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>

#include <xcb/xcb.h>

#include "AccessibleLookup.h"
#include "EventWaits.h"
#include "GtkTarget.h"
#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "capture/AccessibilityCapture.h"
#include "capture/PasteboardSnapshot.h"
#include "capture/ReplaceWriter.h"
#include "core/Log.h"
#include "platform/AccessibilityFocusTracker.h"
#include "platform/AtspiSession.h"
#include "platform/Clipboard.h"
#include "platform/Workspace.h"

using namespace corvane;
using Source = CapturedSelection::Source;

namespace {

// Qt exposes its widgets over AT-SPI only when asked to.
class AccessibleQt {
public:
    explicit AccessibleQt(bool on) {
        if (on)
            qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        else
            qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    }
    ~AccessibleQt() { qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"); }
};

QJsonObject field(test::TargetAppProcess& app, const QString& name) {
    return app.state().value(name).toObject();
}

QString fieldText(test::TargetAppProcess& app, const QString& name) {
    return field(app, name).value(QStringLiteral("text")).toString();
}

QStringList keysSeen(test::TargetAppProcess& app) {
    QStringList keys;
    for (const QJsonValue& key : app.state().value(QStringLiteral("keys")).toArray()) keys << key.toString();
    return keys;
}

// Starts the Qt target in front with `text` in its single-line field and
// [start, start+length) selected.
void startWithSelection(test::TargetAppProcess& app, const QString& text, int start, int length) {
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.activate());
    app.focus(QStringLiteral("single"));
    app.setText(QStringLiteral("single"), text);
    app.select(QStringLiteral("single"), start, length);
}

ReplaceOutcome replace(const QString& text, const platform::AccessibilityElement& element,
                       std::optional<Source> source, std::optional<platform::TextRange> range = std::nullopt) {
    return test::await(ReplaceWriter::replaceText(text, element, source, range));
}

class ReplaceWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::AtspiSession::ensure());
        platform::AccessibilityFocusTracker::shared().start();
        platform::Clipboard::instance();
    }
    void TearDown() override { PasteboardSnapshot::settlePendingRestores(); }
};

}  // namespace

TEST_F(ReplaceWriterTest, ReadsAndWritesTheQtTargetThroughTheFocusTracker) {
    AccessibleQt accessible(true);
    test::TargetAppProcess app;
    // "fix me", in UTF-16 units
    ASSERT_NO_FATAL_FAILURE(startWithSelection(app, QStringLiteral("😀 keep fix me keep"), 8, 6));

    std::optional<CapturedSelection> captured;
    ASSERT_TRUE(test::waitUntil([&] {
        captured = captureAccessibilitySelection();
        return captured.has_value() && captured->text == QStringLiteral("fix me");
    }));
    EXPECT_EQ(captured->source, Source::selection);
    EXPECT_EQ(captured->sourceBundleId, QStringLiteral("QuilloryTarget"));
    EXPECT_EQ(captured->selectedRange, (platform::TextRange{8, 6}));

    EXPECT_EQ(replace(QStringLiteral("fixed 👍"), captured->elementRef, captured->source, captured->selectedRange),
              ReplaceOutcome::viaAccessibility);
    EXPECT_EQ(fieldText(app, QStringLiteral("single")).toStdString(), QStringLiteral("😀 keep fixed 👍 keep").toStdString());
    EXPECT_TRUE(keysSeen(app).isEmpty()) << "no keys typed on the accessibility route";

    // A field value, trimmed, written back whole.
    app.focus(QStringLiteral("multi"));
    app.setText(QStringLiteral("multi"), QStringLiteral("  line one\nline two  "));
    // Read once the target has told the bus of its new focus: until then the
    // field before it still counts as focused.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto last = platform::AccessibilityFocusTracker::shared().lastReported();
        return last.text() == QStringLiteral("  line one\nline two  ") && last.isFocused();
    }));
    ASSERT_TRUE(test::waitUntil([&] {
        captured = captureAccessibilitySelection();
        return captured.has_value() && captured->source == Source::fieldValue;
    }));
    EXPECT_EQ(captured->text, QStringLiteral("line one\nline two"));
    EXPECT_EQ(replace(QStringLiteral("new value"), captured->elementRef, captured->source),
              ReplaceOutcome::viaAccessibility);
    EXPECT_EQ(fieldText(app, QStringLiteral("multi")), QStringLiteral("new value"));
}

TEST_F(ReplaceWriterTest, NoSelectionInAnInaccessibleTargetLeavesItToTheClipboard) {
    AccessibleQt accessible(false);
    test::TargetAppProcess app;
    ASSERT_NO_FATAL_FAILURE(startWithSelection(app, QStringLiteral("hidden from accessibility"), 0, 6));
    EXPECT_FALSE(captureAccessibilitySelection().has_value());
}

TEST_F(ReplaceWriterTest, PasteRouteClearStrategies) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<Source> source;
        QStringList keys;
        QString expected;  // the field after "abc def" with "def" selected
    };
    const Case cases[] = {
        {"clipboard capture, ordinary app: only the paste", {}, std::nullopt, {QStringLiteral("Ctrl+V")},
         QStringLiteral("abc NEW")},
        {"clipboard capture, compose app: select all first",
         {QStringLiteral("--app-id"), QStringLiteral("Code")}, std::nullopt,
         {QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+V")}, QStringLiteral("NEW")},
        {"field value in a compose app never uses accessibility",
         {QStringLiteral("--app-id"), QStringLiteral("Code")}, Source::fieldValue,
         {QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+V")}, QStringLiteral("NEW")},
        {"terminal: kill the line, paste with Shift",
         {QStringLiteral("--app-id"), QStringLiteral("kitty"), QStringLiteral("--terminal")}, std::nullopt,
         {QStringLiteral("Ctrl+E"), QStringLiteral("Ctrl+U"), QStringLiteral("Ctrl+Shift+V")}, QStringLiteral("NEW")},
    };
    for (const Case& c : cases) {
        test::TargetAppProcess app(c.arguments);
        ASSERT_TRUE(app.start()) << c.name;
        ASSERT_TRUE(app.activate()) << c.name;
        app.focus(QStringLiteral("single"));
        app.setText(QStringLiteral("single"), QStringLiteral("abc def"));
        app.select(QStringLiteral("single"), 4, 3);
        app.request({{QStringLiteral("cmd"), QStringLiteral("clear-keys")}});

        EXPECT_EQ(replace(QStringLiteral("NEW"), {}, c.source), ReplaceOutcome::viaPaste) << c.name;
        EXPECT_TRUE(test::waitUntil([&] { return keysSeen(app).size() >= c.keys.size(); })) << c.name;
        EXPECT_EQ(keysSeen(app), c.keys) << c.name;
        if (!c.expected.isNull())
            EXPECT_TRUE(test::waitUntil([&] { return fieldText(app, QStringLiteral("single")) == c.expected; }))
                << c.name << ": " << fieldText(app, QStringLiteral("single")).toStdString();
    }
}

TEST_F(ReplaceWriterTest, SelectionPastedWithoutSelectAllKeepsTheRestOfTheField) {
    // The accessibility route is refused (the target exposes nothing), so the
    // selection source goes the paste route: it must not select everything.
    AccessibleQt accessible(false);
    test::TargetAppProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.activate());
    app.focus(QStringLiteral("single"));
    app.setText(QStringLiteral("single"), QStringLiteral("before SELECTED after"));
    app.select(QStringLiteral("single"), 7, 8);
    app.request({{QStringLiteral("cmd"), QStringLiteral("clear-keys")}});

    EXPECT_EQ(replace(QStringLiteral("new"), {}, Source::selection, platform::TextRange{7, 8}), ReplaceOutcome::viaPaste);
    EXPECT_TRUE(test::waitUntil([&] { return fieldText(app, QStringLiteral("single")) == QStringLiteral("before new after"); }))
        << fieldText(app, QStringLiteral("single")).toStdString();
    EXPECT_EQ(keysSeen(app), QStringList{QStringLiteral("Ctrl+V")});
}

namespace {

// Starts `target` with its entry focused, holding "one two three" with "two"
// selected, and reads that selection over accessibility.
void selectTwoInEntry(test::GtkTarget& target, platform::AccessibilityElement& entry,
                      std::optional<CapturedSelection>& captured) {
    ASSERT_TRUE(target.start());
    entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
    ASSERT_FALSE(entry.isNull());
    target.focus(QStringLiteral("entry"));
    ASSERT_TRUE(test::waitUntil([&] { return entry.isFocused(); }));
    target.set(QStringLiteral("entry"), QStringLiteral("one two three"));
    target.select(QStringLiteral("entry"), 4, 7);
    captured = captureSelectionFrom(entry, SourceApplication{});
    ASSERT_TRUE(captured && captured->selectedRange);
}

}  // namespace

TEST_F(ReplaceWriterTest, ReadOnlyAndPasswordFieldsAreNeverWrittenOnEitherRoad) {
    struct Case {
        const char* name;
        bool password;       // else: the field cannot be edited
        bool captured;       // the element handed over, else a clipboard capture
        ReplaceOutcome expected;
    };
    const Case cases[] = {
        {"read-only, captured over accessibility", false, true, ReplaceOutcome::notEditable},
        {"password field, captured element", true, true, ReplaceOutcome::passwordField},
        {"password field focused on the clipboard road", true, false, ReplaceOutcome::passwordField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GtkTarget target(QStringLiteral("guarded-test"));
        platform::AccessibilityElement entry;
        std::optional<CapturedSelection> captured;
        ASSERT_NO_FATAL_FAILURE(selectTwoInEntry(target, entry, captured));
        if (c.password) {
            target.hideEntryText();
            ASSERT_TRUE(test::waitUntil([&] { return isPasswordField(entry); }));
            // Focus reported afresh, as when the user comes back to the field.
            target.focus(QStringLiteral("view"));
            target.focus(QStringLiteral("entry"));
            target.select(QStringLiteral("entry"), 4, 7);
            ASSERT_TRUE(test::waitUntil([&] {
                return platform::AccessibilityFocusTracker::shared().lastReported() == entry && entry.isFocused();
            }));
        } else {
            target.lockUntilKey();
        }
        target.takeKeys();
        const quint64 clipboardChanges = platform::Clipboard::instance().changeCount();

        LogCapture logs;
        const auto outcome = c.captured ? replace(QStringLiteral("2"), entry, captured->source, captured->selectedRange)
                                        : replace(QStringLiteral("2"), {}, std::nullopt);
        EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("one two three"));
        EXPECT_TRUE(target.takeKeys().isEmpty()) << "no key may reach the field";
        EXPECT_EQ(platform::Clipboard::instance().changeCount(), clipboardChanges) << "the clipboard is left alone";
        EXPECT_FALSE(logs.contains(QStringLiteral("Replaced via")));
    }
}

TEST_F(ReplaceWriterTest, APasteTheTargetNeverFetchedIsNoSuccess) {
    // No accessibility: the read-only field can only say so by not pasting.
    AccessibleQt accessible(false);
    test::TargetAppProcess app;
    ASSERT_NO_FATAL_FAILURE(startWithSelection(app, QStringLiteral("look but do not touch"), 0, 4));
    app.request({{QStringLiteral("cmd"), QStringLiteral("read-only")}, {QStringLiteral("field"), QStringLiteral("single")}});
    app.request({{QStringLiteral("cmd"), QStringLiteral("clear-keys")}});
    auto& clipboard = platform::Clipboard::instance();
    clipboard.setText(QStringLiteral("the user's clipboard"));
    ASSERT_TRUE(test::waitUntil([&] { return test::await(clipboard.readText()) == QStringLiteral("the user's clipboard"); }));

    LogCapture logs;
    EXPECT_EQ(replace(QStringLiteral("new"), {}, std::nullopt), ReplaceOutcome::failed);
    EXPECT_TRUE(logs.contains(QStringLiteral("the target never fetched the text")));
    EXPECT_EQ(keysSeen(app), QStringList{QStringLiteral("Ctrl+V")});
    EXPECT_EQ(fieldText(app, QStringLiteral("single")), QStringLiteral("look but do not touch"));
    // The user's clipboard is back at once.
    EXPECT_EQ(test::await(clipboard.readText()), QStringLiteral("the user's clipboard"));
}

TEST_F(ReplaceWriterTest, TheCapturedRangeIsWrittenOverWhateverTheSelectionReadsNow) {
    struct Case {
        const char* name;
        bool documentChanged;
        QString expected;  // "one two three" with "two" captured, "2" written
    };
    const Case cases[] = {
        // The selection reads empty at write time (the caret at the end, as a
        // toolkit reports once the focus went to the panel and back).
        {"document as captured", false, QStringLiteral("one 2 three")},
        // The range no longer means what was captured: the selection now counts.
        {"document edited since", true, QStringLiteral("1 2 three")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GtkTarget target(QStringLiteral("range-test"));
        platform::AccessibilityElement entry;
        std::optional<CapturedSelection> captured;
        ASSERT_NO_FATAL_FAILURE(selectTwoInEntry(target, entry, captured));
        ASSERT_EQ(captured->textAtCapture, QStringLiteral("one two three"));
        if (c.documentChanged) {
            target.set(QStringLiteral("entry"), QStringLiteral("1 two three"));
            target.select(QStringLiteral("entry"), 2, 5);
        } else {
            target.caret(QStringLiteral("entry"), 13);
        }
        EXPECT_EQ(test::await(ReplaceWriter::replaceText(QStringLiteral("2"), entry, captured->source,
                                                         captured->selectedRange, captured->textAtCapture)),
                  ReplaceOutcome::viaAccessibility);
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), c.expected);
    }
}

TEST_F(ReplaceWriterTest, DestroyedCapturedElementFallsBackToTheFocusedOne) {
    platform::AccessibilityElement gone;
    {
        test::GtkTarget first(QStringLiteral("short-lived"));
        ASSERT_TRUE(first.start());
        gone = test::findAccessible(first.pid(), QStringLiteral("entry-field"));
        ASSERT_FALSE(gone.isNull());
    }
    test::GtkTarget second(QStringLiteral("focused-now"));
    ASSERT_TRUE(second.start());
    second.focus(QStringLiteral("entry"));
    const platform::AccessibilityElement entry = test::findAccessible(second.pid(), QStringLiteral("entry-field"));
    ASSERT_TRUE(test::waitUntil([&] { return entry.isFocused(); }));

    EXPECT_EQ(replace(QStringLiteral("written"), gone, Source::fieldValue), ReplaceOutcome::viaAccessibility);
    EXPECT_EQ(second.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("written"));
}

TEST_F(ReplaceWriterTest, FocusTrackerFollowsFocusEvents) {
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    ASSERT_TRUE(tracker.isStarted());
    test::GtkTarget target(QStringLiteral("tracker-test"));
    ASSERT_TRUE(target.start());
    const platform::AccessibilityElement entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
    const platform::AccessibilityElement view = test::findAccessible(target.pid(), QStringLiteral("text-view"));

    target.focus(QStringLiteral("view"));
    EXPECT_TRUE(test::waitUntil([&] { return tracker.lastReported() == view; }));
    target.focus(QStringLiteral("entry"));
    EXPECT_TRUE(test::waitUntil([&] { return tracker.lastReported() == entry; }));
    EXPECT_TRUE(tracker.focusedElement(target.pid()) == entry);
    // The walk finds the same element without the events.
    EXPECT_TRUE(platform::AccessibilityFocusTracker::findFocusedByWalk(target.pid()) == entry);
}

// Qt reports a focus only when the focused widget changes, not when its
// window becomes active again: after another application's focus, the read
// still finds Qt's field from its own earlier report, without a walk.
TEST_F(ReplaceWriterTest, AWindowComingBackIsReadFromItsEarlierFocusReport) {
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    AccessibleQt accessible(true);
    test::TargetAppProcess app;
    const QString text = QStringLiteral("keep fix me");
    ASSERT_NO_FATAL_FAILURE(startWithSelection(app, text, 5, 6));
    // A program that has only just started may not know of our listener yet
    // and report nothing: moving its focus away and back reports it again.
    // Only the single-line field's own report counts, not the report of the
    // other field the focus passes through.
    auto reportedByApp = [&] {
        const platform::AccessibilityElement last = tracker.lastReported();
        const auto pid = last.processId();
        return pid && *pid == app.pid() && last.text() == text;
    };
    for (int attempt = 0; attempt < 20 && !test::waitUntil(reportedByApp, 1000); ++attempt) {
        app.focus(QStringLiteral("multi"));
        app.focus(QStringLiteral("single"));
        app.select(QStringLiteral("single"), 5, 6);
    }
    ASSERT_TRUE(reportedByApp());
    const platform::AccessibilityElement field = tracker.lastReported();
    // Reports of the moves above may still be on their way. One that arrived
    // after the other application's would name a focus that left long ago,
    // which no person's switching back and forth produces. The target answers
    // a call only after everything it sent before it, so once an answer is
    // in and the queued reports are handled (twice, to be sure none was left
    // for a later turn of the loop), the field's report is the target's last.
    int drained = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        (void)field.text();
        test::roundTrip();
        drained = tracker.lastReported() == field ? drained + 1 : 0;
        return drained == 2;
    })) << "the target's reports did not settle on its field";

    test::GtkTarget other(QStringLiteral("other-app"));
    ASSERT_TRUE(other.start());
    other.focus(QStringLiteral("entry"));
    auto reportedByOther = [&] {
        const auto pid = tracker.lastReported().processId();
        return pid && *pid == other.pid();
    };
    for (int attempt = 0; attempt < 20 && !test::waitUntil(reportedByOther, 1000); ++attempt) {
        other.focus(QStringLiteral("view"));
        other.focus(QStringLiteral("entry"));
    }
    ASSERT_TRUE(reportedByOther());

    // Back in front, the target answers about its field again: under load it
    // may still be busy with coming back, and a read then finds nothing.
    ASSERT_TRUE(app.activate());
    SourceApplication inFront;
    ASSERT_TRUE(test::waitUntil([&] {
        inFront = frontmostSourceApplication();
        return inFront.processId == app.pid() && field.isFocused() && field.selectedText() == QStringLiteral("fix me");
    }, 20000));
    // Read for the application in front as it was seen, as a press does: a
    // busy window manager may still be handing the other target's late
    // raise back and forth, which is not what this read is about.
    LogCapture logs;
    const auto captured = captureAccessibilitySelection(inFront, nullptr, AttachmentReading::now);
    ASSERT_TRUE(captured.has_value()) << "last focus report: " << tracker.lastReported().roleName().value_or(QStringLiteral("?")).toStdString()
                                      << " of pid " << tracker.lastReported().processId().value_or(0) << "\n"
                                      << logs.allText().toStdString();
    EXPECT_EQ(captured->text, QStringLiteral("fix me"));
    EXPECT_TRUE(captured->elementRef == field);
    EXPECT_FALSE(logs.contains(QStringLiteral("walking its tree")));
}

namespace {

// An active grab of the whole keyboard, as a global hotkey's key grab is while
// its keys are down: the focused window gets a FocusOut (NotifyGrab).
class KeyboardGrab {
public:
    KeyboardGrab() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        connection_ = x11 ? x11->connection() : nullptr;
        if (!connection_) return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto* reply = xcb_grab_keyboard_reply(
            connection_,
            xcb_grab_keyboard(connection_, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
    }
    ~KeyboardGrab() {
        if (!held) return;
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
    bool held = false;

private:
    xcb_connection_t* connection_ = nullptr;
};

// Starts the GTK target in front with `text` in its entry, [start, end)
// selected, and the entry's focus reported to the focus tracker.
void startWithFocusedEntry(test::GtkTarget& target, platform::AccessibilityElement& entry, const QString& text,
                           int start, int end, bool hidden = false) {
    ASSERT_TRUE(target.start());
    entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
    ASSERT_FALSE(entry.isNull());
    // Through the text view, so the entry's focus is an event the tracker sees.
    target.focus(QStringLiteral("view"));
    target.focus(QStringLiteral("entry"));
    target.set(QStringLiteral("entry"), text);
    if (hidden) target.hideEntryText();
    target.select(QStringLiteral("entry"), start, end);
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    ASSERT_TRUE(test::waitUntil([&] { return tracker.lastReported() == entry && entry.isFocused(); }));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto front = platform::Workspace::frontmostApplication();
        return front && front->pid == target.pid();
    }));
}

}  // namespace

TEST_F(ReplaceWriterTest, TheElementFocusedBeforeAKeyGrabIsReadWhileTheGrabLasts) {
    test::GtkTarget target(QStringLiteral("grab-test"));
    platform::AccessibilityElement entry;
    ASSERT_NO_FATAL_FAILURE(startWithFocusedEntry(target, entry, QStringLiteral("keep fix me"), 5, 11));

    KeyboardGrab grab;
    ASSERT_TRUE(grab.held);
    ASSERT_TRUE(test::waitUntil([&] { return !entry.isFocused(); })) << "GTK keeps its focus during a grab";
    // Nothing else holds the focus: the walk finds nothing.
    EXPECT_TRUE(platform::AccessibilityFocusTracker::findFocusedByWalk(target.pid()).isNull());
    const auto captured = captureAccessibilitySelection();
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->text, QStringLiteral("fix me"));
    EXPECT_TRUE(captured->elementRef == entry);
}

// An application focused before this process listened (a press right after
// launch) has reported no focus: only a walk finds its field. The field the
// walk found still counts while a key grab hides its focus, as a reported
// one does; before, the read during the grab found nothing. (A test of its
// own, not of the fixture: the tracker starts here, after the focus moved.)
TEST(FocusFoundByAWalk, IsReadWhileAKeyGrabLasts) {
    ASSERT_TRUE(platform::AtspiSession::ensure());
    test::GtkTarget target(QStringLiteral("walked-test"));
    ASSERT_TRUE(target.start());
    const platform::AccessibilityElement entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
    ASSERT_FALSE(entry.isNull());
    target.focus(QStringLiteral("entry"));
    target.set(QStringLiteral("entry"), QStringLiteral("keep fix me"));
    target.select(QStringLiteral("entry"), 5, 11);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto front = platform::Workspace::frontmostApplication();
        return front && front->pid == target.pid() && entry.isFocused();
    }));
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    if (tracker.isStarted()) GTEST_SKIP() << "the focus tracker already listened before the target's focus moved";
    ASSERT_TRUE(tracker.start());
    // What the launch readies: the focus of the application in front.
    ASSERT_TRUE(tracker.focusedElement(target.pid()) == entry);

    KeyboardGrab grab;
    ASSERT_TRUE(grab.held);
    ASSERT_TRUE(test::waitUntil([&] { return !entry.isFocused(); })) << "GTK keeps its focus during a grab";
    const auto captured = captureAccessibilitySelection();
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->text, QStringLiteral("fix me"));
    EXPECT_TRUE(captured->elementRef == entry);
}

// A password entry whose application is busy when the read comes: the first
// call runs into the usual timeout. A short stall is waited out once and the
// field is known for what it is; a long one leaves the application marked as
// silent (or the field known from what libatspi already holds of it), never
// as an application that could not be read.
TEST_F(ReplaceWriterTest, AnApplicationBusyOnTheBusIsWaitedForOnceThenCalledSilent) {
    struct Case {
        const char* name;
        int stallMs;
        bool waitedOut;
    };
    const Case cases[] = {
        {"busy for a moment", 1500, true},
        {"busy past the longer wait", 6000, false},
    };
    test::GtkTarget target(QStringLiteral("busy-password"));
    platform::AccessibilityElement entry;
    ASSERT_NO_FATAL_FAILURE(startWithFocusedEntry(target, entry, QStringLiteral("hunter2 correct horse"), 0, 7, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AtspiSession::forgetUnresponsive();
        LogCapture logs;
        target.stallAfterReply(c.stallMs);
        ReadNotes notes;
        EXPECT_FALSE(captureAccessibilitySelection(&notes).has_value());
        EXPECT_TRUE(logs.contains(QStringLiteral("did not answer in time"))) << "the read came after the stall";
        if (c.waitedOut) {
            EXPECT_TRUE(notes.passwordField);
            EXPECT_FALSE(notes.applicationSilent);
        } else {
            EXPECT_NE(notes.passwordField, notes.applicationSilent);
        }
        EXPECT_FALSE(notes.noFocusedElement);
        // Back to answering before the next case.
        ASSERT_FALSE(target.command({{QStringLiteral("cmd"), QStringLiteral("get")}}, 20000).isEmpty());
    }
    platform::AtspiSession::forgetUnresponsive();
}

// The target is busy when the write comes (it has just got its window back
// from the panel and is drawing it), for longer than the usual bound of a
// call, or it was held as silent by a call that ran into that bound earlier:
// the captured element is still there and takes the text, nothing is pasted.
TEST_F(ReplaceWriterTest, ATargetSlowToAnswerWhenTheWriteComesIsWrittenThroughAccessibility) {
    struct Case {
        const char* name;
        int stallMs;
        bool heldSinceCapture;
    };
    const Case cases[] = {
        {"busy for longer than the usual bound", 1500, false},
        {"held as silent since the capture", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::AtspiSession::forgetUnresponsive();
        test::GtkTarget target(QStringLiteral("slow-write"));
        platform::AccessibilityElement entry;
        std::optional<CapturedSelection> captured;
        ASSERT_NO_FATAL_FAILURE(selectTwoInEntry(target, entry, captured));
        if (c.heldSinceCapture) platform::AtspiSession::markUnresponsive(entry.busName());
        target.takeKeys();
        if (c.stallMs > 0) target.stallAfterReply(c.stallMs);

        LogCapture logs;
        EXPECT_EQ(test::await(ReplaceWriter::replaceText(QStringLiteral("2"), entry, captured->source, captured->selectedRange,
                                                         captured->textAtCapture)),
                  ReplaceOutcome::viaAccessibility)
            << logs.allText().toStdString();
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("one 2 three"));
        EXPECT_EQ(target.takeKeys().join(u' '), QString()) << "nothing typed";
    }
    platform::AtspiSession::forgetUnresponsive();
}

// Targets that stall a write, "one two three" with "two" selected and "2"
// written. One answers the write as done but never applies it until a key
// comes: the text is pasted instead. One applies the insert a moment after its
// delete: that half-done text, read in between, is no failure while the edit
// lands.
TEST_F(ReplaceWriterTest, AStalledWriteEndsWithTheTextWritten) {
    struct Case {
        const char* name;
        QJsonObject (test::GtkTarget::*stall)();
        std::optional<Source> source;  // as captured when empty
        ReplaceOutcome outcome;
        QString expected;
        QString keys;
        QString logged;  // none when empty
        QString notLogged;
    };
    const Case cases[] = {
        {"deaf, selection", &test::GtkTarget::deafUntilKey, Source::selection, ReplaceOutcome::viaPaste,
         QStringLiteral("one 2 three"), QStringLiteral("ctrl+v"),
         QStringLiteral("AX write not applied by the target; pasting instead"), QStringLiteral("Replaced via AX")},
        {"deaf, field value", &test::GtkTarget::deafUntilKey, Source::fieldValue, ReplaceOutcome::viaPaste,
         QStringLiteral("2"), QStringLiteral("ctrl+a ctrl+v"),
         QStringLiteral("AX write not applied by the target; pasting instead"), QStringLiteral("Replaced via AX")},
        {"insert after its delete", &test::GtkTarget::insertNextLate, std::nullopt, ReplaceOutcome::viaAccessibility,
         QStringLiteral("one 2 three"), QString(), QString(), QStringLiteral("changed the text other than asked")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GtkTarget target(QStringLiteral("stall-test"));
        platform::AccessibilityElement entry;
        std::optional<CapturedSelection> captured;
        ASSERT_NO_FATAL_FAILURE(selectTwoInEntry(target, entry, captured));
        (target.*c.stall)();
        target.takeKeys();

        LogCapture logs;
        const bool asCaptured = !c.source;
        EXPECT_EQ(test::await(ReplaceWriter::replaceText(
                      QStringLiteral("2"), entry, asCaptured ? captured->source : c.source, captured->selectedRange,
                      asCaptured ? captured->textAtCapture : std::optional<QString>())),
                  c.outcome);
        const auto text = [&] { return target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(); };
        // A write through AT-SPI is confirmed before it is reported; pasted keys land later.
        if (c.outcome == ReplaceOutcome::viaPaste) EXPECT_TRUE(test::waitUntil([&] { return text() == c.expected; }));
        EXPECT_EQ(text(), c.expected);
        EXPECT_EQ(target.takeKeys().join(u' '), c.keys) << "nothing else typed";
        if (!c.logged.isEmpty()) EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_FALSE(logs.contains(c.notLogged));
    }
}
