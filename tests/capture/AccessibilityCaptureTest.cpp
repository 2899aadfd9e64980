// The selection reader, the attachment walk and the replace writer's
// accessibility route against a real GTK 3 target process.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "AccessibleLookup.h"
#include "GtkTarget.h"
#include "QtTestSupport.h"
#include "capture/AccessibilityCapture.h"
#include "capture/AttachmentDetection.h"
#include "capture/ReplaceWriter.h"
#include "platform/AtspiSession.h"
#include "platform/TextOffsets.h"

using namespace corvane;
using platform::AccessibilityElement;
using Source = CapturedSelection::Source;

namespace {

// Every test gets a new fixture object and with it a target process of its own, so text, selection
// and locks set in one test can't reach the next. Tests drive the widgets through the target's
// commands under the names "entry" and "view", and read them through the two accessibility
// elements held here.
class AccessibilityCaptureTest : public ::testing::Test {
protected:
    // The order matters: the accessibility session must be up before the target is looked for, and
    // the lookup needs the pid of a started process. A failed assertion here keeps the test body
    // from running, so tests may use both elements without a null check.
    void SetUp() override {
        ASSERT_TRUE(platform::AtspiSession::ensure());
        ASSERT_TRUE(target.start());
        entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
        view = test::findAccessible(target.pid(), QStringLiteral("text-view"));
        ASSERT_FALSE(entry.isNull());
        ASSERT_FALSE(view.isNull());
    }

    // Asks the target process itself what the widget holds, not the accessibility tree, so a write
    // is checked independently of the road that made it.
    QString textOf(const QString& widget) { return target.get(widget).value(QStringLiteral("text")).toString(); }

    // Apart from the name, the two descriptions differ only in the last flag, which selects the
    // terminal rules. The same widget can therefore be read under both sets of rules.
    const SourceApplication ordinary{QStringLiteral("gtk-target"), std::nullopt, false};
    const SourceApplication terminal{QStringLiteral("gtk-terminal"), std::nullopt, true};

    test::GtkTarget target{QStringLiteral("capture-test")};
    AccessibilityElement entry;
    AccessibilityElement view;
};

}  // namespace

// The target counts characters while the captured range counts UTF-16 units. The emoji is one
// character but two units, so "fix this", characters 9 to 17, comes back as start 10 and length 8.
TEST_F(AccessibilityCaptureTest, SelectedTextComesFirstAndKeepsItsRange) {
    target.set(QStringLiteral("entry"), QStringLiteral("😀 please fix this"));
    target.select(QStringLiteral("entry"), 9, 17);
    const auto captured = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(captured.has_value());
    EXPECT_EQ(captured->text, QStringLiteral("fix this"));
    EXPECT_EQ(captured->source, Source::selection);
    EXPECT_EQ(captured->sourceBundleId, QStringLiteral("gtk-target"));
    EXPECT_TRUE(captured->elementRef == entry);
    EXPECT_EQ(captured->selectedRange, (platform::TextRange{10, 8}));
}

// With no selection the whole field is the answer, trimmed, and a field left empty by trimming
// gives no capture at all. A selection is taken exactly as it stands, even when it is only white
// space: characters 1 to 4 of "a    b" are three of its four spaces.
TEST_F(AccessibilityCaptureTest, FieldValueRulesForOrdinaryApplications) {
    struct Case {
        const char* name;
        QString value;
        std::optional<std::pair<int, int>> selection;  // characters
        std::optional<QString> text;
        Source source;
    };
    const Case cases[] = {
        {"value is trimmed", QStringLiteral("  draft an email \n"), std::nullopt, QStringLiteral("draft an email"),
         Source::fieldValue},
        {"white space only gives none", QStringLiteral("   \t "), std::nullopt, std::nullopt, Source::fieldValue},
        {"empty gives none", QString(), std::nullopt, std::nullopt, Source::fieldValue},
        {"a selection of spaces counts", QStringLiteral("a    b"), std::make_pair(1, 4), QStringLiteral("   "),
         Source::selection},
    };
    for (const Case& c : cases) {
        target.set(QStringLiteral("entry"), c.value);
        if (c.selection) target.select(QStringLiteral("entry"), c.selection->first, c.selection->second);
        const auto captured = captureSelectionFrom(entry, ordinary);
        // Must stay fatal and come before the texts are compared: it ensures that both optionals
        // are filled when they are read below. Rows that expect nothing leave the loop at the next
        // line, so their source is never looked at.
        ASSERT_EQ(captured.has_value(), c.text.has_value()) << c.name;
        if (!captured) continue;
        EXPECT_EQ(captured->text, *c.text) << c.name;
        EXPECT_EQ(captured->source, c.source) << c.name;
    }
}

// In a terminal the view holds the whole screen, so only the line with the caret is wanted, and
// the result is always marked as a field value. An active selection in the screen text gives no
// capture.
TEST_F(AccessibilityCaptureTest, TerminalRules) {
    struct Case {
        const char* name;
        QString value;
        std::optional<std::pair<int, int>> selection;  // characters; else the caret
        int caret;
        std::optional<QString> text;
    };
    // The lines start at characters 0, 7 and 16, and the text is 39 characters long. Caret 20
    // therefore lies inside "git" on the third line, while caret 39 stands after the last newline,
    // where nothing is left to read.
    const QString screen = QStringLiteral("$ make\nbuild ok\n$ git commit -m wip   \n");
    const Case cases[] = {
        {"caret line, trimmed", screen, std::nullopt, 20, QStringLiteral("$ git commit -m wip")},
        {"active selection defers to the clipboard", screen, std::make_pair(0, 6), 0, std::nullopt},
        {"caret past the last newline reads an empty line", screen, std::nullopt, screen.size(), std::nullopt},
        {"no newline: the whole value, trimmed", QStringLiteral("  $ ls -la  "), std::nullopt, 3,
         QStringLiteral("$ ls -la")},
    };
    for (const Case& c : cases) {
        target.set(QStringLiteral("view"), c.value);
        if (c.selection)
            target.select(QStringLiteral("view"), c.selection->first, c.selection->second);
        else
            target.caret(QStringLiteral("view"), c.caret);
        const auto captured = captureSelectionFrom(view, terminal);
        ASSERT_EQ(captured.has_value(), c.text.has_value()) << c.name;
        if (!captured) continue;
        EXPECT_EQ(captured->text, *c.text) << c.name;
        EXPECT_EQ(captured->source, Source::fieldValue) << c.name;
    }

    // A terminal's selection is never read as the selected text.
    target.set(QStringLiteral("entry"), QStringLiteral("prompt text"));
    // The same six characters selected in the screen text gave nothing. In this value without a
    // newline the result is the whole text, not the selected "prompt".
    target.select(QStringLiteral("entry"), 0, 6);
    const auto single = captureSelectionFrom(entry, terminal);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->text, QStringLiteral("prompt text"));
    EXPECT_EQ(single->source, Source::fieldValue);
}

// Five labels yield three references: a bare file name without a leading word and a lone "Remove"
// don't count. The two object replacement characters in the text collapse into one "media" entry
// without a name, which comes before those found by the walk.
TEST_F(AccessibilityCaptureTest, AttachmentLabelsAroundTheField) {
    target.labels({QStringLiteral("Remove photo.HEIC"), QStringLiteral("Attached: report.pdf"),
                   QStringLiteral("report.pdf"), QStringLiteral("Remove image"), QStringLiteral("Remove")});
    target.set(QStringLiteral("entry"), QStringLiteral("see the picture \uFFFC and \uFFFC"));
    const auto captured = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(captured.has_value());
    const AttachmentList expected = {
        {QStringLiteral("media"), std::nullopt},
        {QStringLiteral("image"), QStringLiteral("photo.HEIC")},
        {QStringLiteral("file"), QStringLiteral("report.pdf")},
        {QStringLiteral("image"), std::nullopt},
    };
    // Reached from the entry's parent and grandparent alike, each label counts once.
    EXPECT_EQ(captured->attachments, expected);
    // The callable is set only when the reading was put off; here the list is already complete.
    EXPECT_FALSE(captured->readAttachments);

    // Left for later, the same walk gives the same list when it runs.
    const auto later = captureSelectionFrom(entry, ordinary, AttachmentReading::later);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later->attachments.isEmpty());
    ASSERT_TRUE(later->readAttachments);
    // The deferred result is the complete list, with the "media" entry from the text in it, so a
    // caller can take it as it is without merging.
    EXPECT_EQ(later->readAttachments(), expected);
}

// Counted from the entry's parent, three nested boxes put the button at depth 4, the last level
// read, and five put it at depth 6. From the grandparent both lie deeper still, so the parent
// decides which of them is found.
TEST_F(AccessibilityCaptureTest, AttachmentWalkStopsFourLevelsBelowARoot) {
    // The window's box is the entry's parent: depth 1 is a box in it, the
    // button sits one level further down.
    target.nest(3, QStringLiteral("Remove shallow.png"));
    target.nest(5, QStringLiteral("Remove deep.png"));
    const AttachmentList found = Attachments::detectAttachments(entry);
    EXPECT_TRUE(found.contains(AttachmentReference{QStringLiteral("image"), QStringLiteral("shallow.png")}));
    EXPECT_FALSE(found.contains(AttachmentReference{QStringLiteral("image"), QStringLiteral("deep.png")}));
}

// Characters 11 to 19 are "fix that". The words on both sides must survive, which shows that a
// captured selection is written back into its range and not over the whole field.
TEST_F(AccessibilityCaptureTest, WritesSelectionOnlyThroughTheSelectedText) {
    target.set(QStringLiteral("entry"), QStringLiteral("keep this, fix that, keep end"));
    target.select(QStringLiteral("entry"), 11, 19);
    const auto captured = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(captured.has_value());
    // Focus changes may move the selection; the writer puts it back.
    target.caret(QStringLiteral("entry"), 0);
    // The caret move above has dropped the selection, so the writer depends on the captured range
    // to select the words again before it replaces them.
    ASSERT_TRUE(ReplaceWriter::setViaAccessibility(QStringLiteral("fixed 😀"), captured->elementRef, captured->source,
                                                   captured->selectedRange));
    EXPECT_EQ(textOf(QStringLiteral("entry")), QStringLiteral("keep this, fixed 😀, keep end"));
}

// A field value is written without a range and replaces everything. The second half takes the
// other road, selecting the whole value first and then replacing the selection.
TEST_F(AccessibilityCaptureTest, WritesWholeValueAndSelectsValuesWithEmoji) {
    target.set(QStringLiteral("view"), QStringLiteral("old text"));
    ASSERT_TRUE(ReplaceWriter::setViaAccessibility(QStringLiteral("new\ntext"), view, Source::fieldValue));
    EXPECT_EQ(textOf(QStringLiteral("view")), QStringLiteral("new\ntext"));

    // The select-whole-value fallback covers emoji and combining marks.
    const QString value = QStringLiteral("caf\u0065\u0301 😀👍 end");
    target.set(QStringLiteral("entry"), value);
    ASSERT_TRUE(ReplaceWriter::selectWholeValue(entry));
    const QJsonArray selection = target.get(QStringLiteral("entry")).value(QStringLiteral("selection")).toArray();
    EXPECT_EQ(selection.at(0).toInt(), 0);
    // The selection's end is counted in characters, not in QString units. This value has 12 code
    // points, with the combining accent counted by itself, but 14 UTF-16 units because each of the
    // two emoji takes a pair.
    EXPECT_EQ(selection.at(1).toInt(), platform::characterCount(value));
    // Works on the selection made just above; had it fallen short of the end, part of the old
    // value would remain in the field.
    ASSERT_TRUE(entry.replaceSelectedText(QStringLiteral("all new")));
    EXPECT_EQ(textOf(QStringLiteral("entry")), QStringLiteral("all new"));
}

TEST_F(AccessibilityCaptureTest, NothingButEmbeddedObjectsIsNoText) {
    // A web page selected whole reads as one object replacement character per
    // paragraph; the clipboard road copies its real text instead.
    const QString objects = QStringLiteral("\uFFFC\n\uFFFC");
    target.set(QStringLiteral("entry"), objects);
    target.select(QStringLiteral("entry"), 0, 3);
    EXPECT_FALSE(captureSelectionFrom(entry, ordinary).has_value());
    // Drops the selection, so this second read goes through the whole-field rule, which must
    // refuse the same text.
    target.caret(QStringLiteral("entry"), 0);
    EXPECT_FALSE(captureSelectionFrom(entry, ordinary).has_value());
    // Only an object selected in a field with text: not the whole field either.
    target.set(QStringLiteral("entry"), QStringLiteral("look \uFFFC here"));
    // Character 5 is the object itself, after "look " with its space. The refusal must not fall
    // through to the field value, which would return text the user had not selected.
    target.select(QStringLiteral("entry"), 5, 6);
    EXPECT_FALSE(captureSelectionFrom(entry, ordinary).has_value());
    // Next to text they stay, as attachment placeholders.
    target.set(QStringLiteral("entry"), QStringLiteral("caption \uFFFC"));
    target.select(QStringLiteral("entry"), 0, 9);
    const auto mixed = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->text, QStringLiteral("caption \uFFFC"));
}

// Three states of one entry are read in turn: editable, read-only and hidden. The first two both
// give a capture and differ in the flag, so the last state's empty results can't be put down to a
// field that was unreadable from the start.
TEST_F(AccessibilityCaptureTest, APasswordFieldIsNeverReadAndAReadOnlyFieldSaysSo) {
    target.set(QStringLiteral("entry"), QStringLiteral("hunter2 secret"));
    target.select(QStringLiteral("entry"), 0, 7);
    const auto editable = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(editable.has_value());
    EXPECT_FALSE(editable->readOnly);

    target.lockUntilKey();
    const auto locked = captureSelectionFrom(entry, ordinary);
    ASSERT_TRUE(locked.has_value());
    EXPECT_TRUE(locked->readOnly);

    target.hideEntryText();
    // The change happens in another process and reaches the accessibility side with a delay.
    // Reading before it has arrived would still meet an ordinary field.
    ASSERT_TRUE(test::waitUntil([&] { return isPasswordField(entry); }));
    // Neither the selection nor the whole value, the terminal rule included.
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selection" : "field value");
        if (selected)
            target.select(QStringLiteral("entry"), 0, 7);
        else
            target.caret(QStringLiteral("entry"), 0);
        for (const SourceApplication& application : {ordinary, terminal}) {
            // Fresh notes for each of the four combinations, so a flag set by an earlier read
            // can't pass for this one. The flag also tells a refused password field from a field
            // that merely had nothing to read.
            ReadNotes notes;
            EXPECT_FALSE(captureSelectionFrom(entry, application, AttachmentReading::now, &notes).has_value());
            EXPECT_TRUE(notes.passwordField);
        }
    }
}
