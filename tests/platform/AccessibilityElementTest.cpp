// Reads and writes through AT-SPI against real GTK 3 and GTK 4 target processes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>

#include <signal.h>
#include <atspi/atspi.h>

#include "AccessibleLookup.h"
#include "GtkTarget.h"
#include "platform/AccessibilityElement.h"
#include "platform/AtspiSession.h"

using namespace corvane;
using namespace corvane::platform;

namespace {

class AccessibilityElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AtspiSession::ensure());
        ASSERT_TRUE(target.start());
        entry = test::findAccessible(target.pid(), QStringLiteral("entry-field"));
        view = test::findAccessible(target.pid(), QStringLiteral("text-view"));
        ASSERT_FALSE(entry.isNull());
        ASSERT_FALSE(view.isNull());
    }

    test::GtkTarget target{QStringLiteral("element-test")};
    AccessibilityElement entry;
    AccessibilityElement view;
};

std::pair<int, int> selectionOf(const QJsonObject& reply) {
    const QJsonArray range = reply.value(QStringLiteral("selection")).toArray();
    return {range.at(0).toInt(-1), range.at(1).toInt(-1)};
}

}  // namespace

TEST_F(AccessibilityElementTest, ReadsTextSelectionAndCaretInUtf16Units) {
    // "😀 " before the selection: two characters, three UTF-16 units.
    target.set(QStringLiteral("entry"), QStringLiteral("😀 hello wörld"));
    target.select(QStringLiteral("entry"), 2, 7);
    EXPECT_EQ(entry.text(), QStringLiteral("😀 hello wörld"));
    EXPECT_EQ(entry.selectedText(), QStringLiteral("hello"));
    EXPECT_EQ(entry.selectedTextRange(), (TextRange{3, 5}));
    // Read together, the same text and range.
    const auto both = entry.selection();
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->text, QStringLiteral("hello"));
    EXPECT_EQ(both->range, (TextRange{3, 5}));

    target.caret(QStringLiteral("entry"), 2);
    EXPECT_EQ(entry.selectedText(), QString());
    EXPECT_EQ(entry.selectedTextRange(), (TextRange{3, 0}));
    EXPECT_EQ(entry.selection().value_or(AccessibilityElement::Selection{QStringLiteral("?"), {}}).text, QString());
    EXPECT_EQ(entry.caretOffset(), 3);
    EXPECT_EQ(entry.processId(), target.pid());
    EXPECT_EQ(entry.name(), QStringLiteral("entry-field"));
    EXPECT_TRUE(entry.isEditable());
}

TEST_F(AccessibilityElementTest, WritesWholeValueSelectionAndRange) {
    target.set(QStringLiteral("entry"), QStringLiteral("Hello brave world"));
    target.select(QStringLiteral("entry"), 6, 11);
    ASSERT_TRUE(entry.replaceSelectedText(QStringLiteral("bold 😀")));
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(),
              QStringLiteral("Hello bold 😀 world"));

    ASSERT_TRUE(entry.setTextContents(QStringLiteral("e\u0301t\u00e9 😀")));
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(),
              QStringLiteral("e\u0301t\u00e9 😀"));

    // The whole value in UTF-16 units: 7 units, 6 characters.
    ASSERT_TRUE(entry.setSelectedTextRange(TextRange{0, 7}));
    EXPECT_EQ(selectionOf(target.get(QStringLiteral("entry"))), std::make_pair(0, 6));
}

TEST_F(AccessibilityElementTest, TextViewKeepsLinesAndMultiByteText) {
    target.set(QStringLiteral("view"), QStringLiteral("first line\nsecond 😀 line\nthird"));
    target.select(QStringLiteral("view"), 20, 24);
    EXPECT_EQ(view.text(), QStringLiteral("first line\nsecond 😀 line\nthird"));
    EXPECT_EQ(view.selectedText(), QStringLiteral("line"));
    EXPECT_EQ(view.selectedTextRange(), (TextRange{21, 4}));
    EXPECT_EQ(view.selection().value_or(AccessibilityElement::Selection{}).range, (TextRange{21, 4}));
    EXPECT_EQ(view.selection().value_or(AccessibilityElement::Selection{}).text, QStringLiteral("line"));
    ASSERT_TRUE(view.replaceSelectedText(QStringLiteral("row")));
    EXPECT_EQ(target.get(QStringLiteral("view")).value(QStringLiteral("text")).toString(),
              QStringLiteral("first line\nsecond 😀 row\nthird"));
}

// GTK 4 answers a read "to the end" with no text at all: its whole text and
// selection are read all the same, and a range written there lands.
TEST(AccessibilityElementGtk4Test, ReadsAndWritesAGtk4Entry) {
    ASSERT_TRUE(AtspiSession::ensure());
    test::GtkTarget target{QStringLiteral("element-test-gtk4"), 4};
    // GTK 4 draws through software GL here: its first window can take long.
    ASSERT_TRUE(target.start(60000));
    AccessibilityElement entry;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            entry = test::findInEveryBranch(AccessibilityElement::applicationOfProcess(target.pid()),
                                            [](const AccessibilityElement& e) { return e.name() == QLatin1String("GtkEntry"); });
            return !entry.isNull();
        },
        20000));
    target.set(QStringLiteral("entry"), QStringLiteral("😀 hello wörld"));
    target.select(QStringLiteral("entry"), 2, 7);
    // A busy GTK 4 may let the first calls run into the bus's timeout, and
    // tells the bus of the new text a moment after it has it: at first the
    // entry may still read as it was.
    std::optional<QString> text;
    test::waitUntil([&] { return (text = entry.text()) == QStringLiteral("😀 hello wörld") && entry.selectedTextRange(); }, 20000);
    EXPECT_EQ(text, QStringLiteral("😀 hello wörld"));
    const auto both = entry.selection();
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->text, QStringLiteral("hello"));
    EXPECT_EQ(both->range, (TextRange{3, 5}));
    EXPECT_EQ(both->whole, QStringLiteral("😀 hello wörld"));
    ASSERT_TRUE(entry.replaceTextRange(TextRange{3, 5}, QStringLiteral("bold")));
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("😀 bold wörld"));
}

TEST_F(AccessibilityElementTest, ElementOfAFinishedProcessAnswersNone) {
    target.stop();
    // libatspi may still answer reads of a gone application from its cache
    // with empty values; what matters is that nothing reads stale text.
    EXPECT_EQ(entry.text().value_or(QString()), QString());
    EXPECT_EQ(entry.selectedText().value_or(QString()), QString());
    EXPECT_FALSE(entry.isAlive());
    EXPECT_FALSE(entry.setTextContents(QStringLiteral("x")));
}

TEST_F(AccessibilityElementTest, StoppedTargetGivesNoneWithinTheTimeout) {
    target.set(QStringLiteral("entry"), QStringLiteral("frozen"));
    AtspiSession::forgetUnresponsive();
    ::kill(static_cast<pid_t>(target.pid()), SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(entry.text().has_value());
    EXPECT_FALSE(entry.selectedText().has_value());
    EXPECT_FALSE(entry.selectedTextRange().has_value());
    EXPECT_FALSE(entry.selection().has_value());
    EXPECT_FALSE(entry.name().has_value());
    EXPECT_FALSE(entry.children().has_value());
    EXPECT_FALSE(entry.setTextContents(QStringLiteral("x")));
    // One timeout at most, then the application is skipped: far below one
    // timeout per read (the bound is loose on purpose).
    EXPECT_LT(timer.elapsed(), 5 * AtspiSession::callTimeout());
    ::kill(static_cast<pid_t>(target.pid()), SIGCONT);
    AtspiSession::forgetUnresponsive();
    EXPECT_TRUE(test::waitUntil([&] { return entry.text() == QStringLiteral("frozen"); }));
}
