/*
 * Tests the editor sheet by itself, without a store or a service. An Owner fills the sheet's
 * Config with callbacks that record each call, so a test can compare the order of calls and the
 * saved values with what went in. Text enters as initial content, through setContent(), from
 * suggestion chips or by key events, and is read back through content(), the counter and onSave.
 * The first three ways in are also tested against the limit of 1000 characters.
 */
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "design/CVButton.h"
#include "design/CVSolidModalSlabStyle.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "memories/MemoryEditorSheet.h"
#include "memories/MemoryQuickSuggestion.h"
#include "memories/MemorySuggestionChip.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QString repeat(const QString& unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// Reads the text from the real suggestion list, so that rewording a suggestion does not break the
// insert and remove tests. An unknown id gives an empty string.
QString instructionOf(const QString& id) {
    for (const auto& s : MemoryQuickSuggestion::all())
        if (s.id == id) return s.instruction;
    return {};
}

// A sheet whose owner records what the sheet calls, in order.
struct Owner {
    // The callbacks capture this Owner by address, so it has to stay in place while its sheets are
    // in use. The tests declare it before the sheets, which are then destroyed first.
    std::vector<QString> calls;
    QString savedText;
    bool savedEnabled = false;

    std::unique_ptr<MemoryEditorSheet> sheet(QString title, QString initial = {}, bool enabled = true,
                                              bool withDelete = false) {
        MemoryEditorSheet::Config config;
        config.title = std::move(title);
        config.subtitle = u"Subtitle"_s;
        config.initialContent = std::move(initial);
        config.initialEnabled = enabled;
        config.onDismiss = [this] { calls.push_back(u"dismiss"_s); };
        // Leaving onDelete empty is what makes a sheet without a delete button, as the add sheet
        // is.
        if (withDelete) config.onDelete = [this] { calls.push_back(u"delete"_s); };
        config.onSave = [this](const QString& text, bool on) {
            calls.push_back(u"save"_s);
            savedText = text;
            savedEnabled = on;
        };
        return std::make_unique<MemoryEditorSheet>(std::move(config));
    }
};

}  // namespace

TEST(MemoryEditorSheet, AddAndEditSheetsStartFromTheirInputs) {
    Owner owner;
    auto add = owner.sheet(u"Add Memory"_s);
    EXPECT_TRUE(add->content().isEmpty());
    EXPECT_EQ(add->counterText(), u"0/1000"_s);
    EXPECT_EQ(add->primaryButton()->text(), u"&Add"_s);
    EXPECT_FALSE(add->primaryButton()->isEnabled());
    EXPECT_EQ(add->deleteButton(), nullptr);
    EXPECT_TRUE(add->switchValue());
    EXPECT_TRUE(add->selectedSuggestionIds().isEmpty());

    auto edit = owner.sheet(u"Edit Memory"_s, u"Never use em-dashes."_s, false, true);
    EXPECT_EQ(edit->content(), u"Never use em-dashes."_s);
    // The counter starts from the initial text: "Never use em-dashes." has 20 characters.
    EXPECT_EQ(edit->counterText(), u"20/1000"_s);
    EXPECT_FALSE(edit->switchValue());
    EXPECT_EQ(edit->primaryButton()->text(), u"&Save"_s);
    EXPECT_TRUE(edit->primaryButton()->isEnabled());
    ASSERT_NE(edit->deleteButton(), nullptr);
    EXPECT_FALSE(edit->chip(u"no_emdash"_s)->isSelected()) << "text already there does not mark its chip";
}

TEST(MemoryEditorSheet, PrimaryTitleFollowsTheTitlesFirstWord) {
    Owner owner;
    // The title is compared by its first four letters, with case and without trimming. "Editor"
    // therefore gives Save, while "edit memory" and " Edit" give Add.
    for (const auto& [title, expected] : std::vector<std::pair<QString, QString>>{
             {u"Edit Memory"_s, u"Save"_s}, {u"Editor"_s, u"Save"_s}, {u"edit memory"_s, u"Add"_s},
             {u"Add Memory"_s, u"Add"_s}, {u" Edit"_s, u"Add"_s}}) {
        EXPECT_EQ(owner.sheet(title)->primaryTitle(), expected) << title.toStdString();
    }
}

TEST(MemoryEditorSheet, TheLimitCountsUserPerceivedCharacters) {
    Owner owner;
    const QString flag = u"\U0001F1E9\U0001F1EA"_s;  // one character, four UTF-16 units
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    };
    // The cut falls between whole characters: 1000 flags are 4000 UTF-16 units, and 1000 letters
    // with a combining accent are 2000. A limit counted in units would keep 250 flags and 500
    // accented letters.
    for (const Case& c : {Case{"pasted 1500", repeat(u"a"_s, 1500), repeat(u"a"_s, 1000)},
                          Case{"exactly 1000", repeat(u"b"_s, 1000), repeat(u"b"_s, 1000)},
                          Case{"flags", repeat(flag, 1001), repeat(flag, 1000)},
                          Case{"combining marks", repeat(u"e\u0301"_s, 1002), repeat(u"e\u0301"_s, 1000)}}) {
        SCOPED_TRACE(c.name);
        auto sheet = owner.sheet(u"Add Memory"_s);
        sheet->setContent(c.typed);
        EXPECT_EQ(sheet->content(), c.kept);
        EXPECT_EQ(sheet->counterText(), u"1000/1000"_s);
    }

    // An over-long stored instruction is cut as it comes into the editor; Save stores the cut text.
    auto edit = owner.sheet(u"Edit Memory"_s, repeat(u"x"_s, 1200), true, true);
    // size() counts UTF-16 units, which for plain "x" is the same as characters.
    EXPECT_EQ(edit->content().size(), 1000);
    edit->save();
    EXPECT_EQ(owner.savedText, repeat(u"x"_s, 1000));
}

TEST(MemoryEditorSheet, BlankTextHidesThePlaceholderButCannotBeSaved) {
    Owner owner;
    auto sheet = owner.sheet(u"Add Memory"_s);
    // The no-break space U+00A0 counts as blank too. The text stays in the editor as given, but
    // nothing is left once it is trimmed, so it cannot be saved.
    sheet->setContent(u"  \n\t \u00A0\n"_s);
    EXPECT_FALSE(sheet->content().isEmpty());
    EXPECT_FALSE(sheet->canSave());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    // The disabled button swallows the click: the owner gets no save and no dismiss, so the sheet
    // stays open.
    EXPECT_TRUE(owner.calls.empty());
}

TEST(MemoryEditorSheet, SuggestionsInsertAndRemoveTheirText) {
    const QString emdash = instructionOf(u"no_emdash"_s);
    const QString flattery = instructionOf(u"skip_flattery"_s);
    struct Case {
        const char* name;
        QString start;
        QStringList taps;
        QString expected;
    };
    // Inserting trims what is there and adds the suggestion on a new line; into an empty editor it
    // goes without a line feed, and "My company is " keeps its last blank. Removing takes the text
    // out and trims the rest. In the last case the first two taps give two lines, and removing the
    // first leaves a line feed and the second, which trims to the second alone.
    const std::vector<Case> cases = {
        {"insert after trimmed text", u"  \nKeep it short.\n "_s, {u"no_emdash"_s}, u"Keep it short.\n"_s + emdash},
        {"insert then remove", u"  \nKeep it short.\n "_s, {u"no_emdash"_s, u"no_emdash"_s}, u"Keep it short."_s},
        {"company keeps its blank", QString(), {u"my_company"_s}, u"My company is "_s},
        {"A then B, unselect A", QString(), {u"no_emdash"_s, u"skip_flattery"_s, u"no_emdash"_s}, flattery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        auto sheet = owner.sheet(u"Add Memory"_s, c.start);
        // Clicks the chips themselves, so the way from chip to text is covered as well. The blocks
        // below call toggleSuggestion() directly.
        for (const QString& id : c.taps) QTest::mouseClick(sheet->chip(id), Qt::LeftButton);
        EXPECT_EQ(sheet->content(), c.expected);
    }

    // Typed words that equal a suggestion go too when its chip is unselected;
    // three newlines in a row become two in one pass.
    Owner owner;
    auto sheet = owner.sheet(u"Add Memory"_s, u"Top\n\n\n\nBottom"_s);
    sheet->toggleSuggestion(u"my_company"_s);
    sheet->setContent(u"Top\n\n\n\nBottom\nMy company is Acme"_s);
    sheet->toggleSuggestion(u"my_company"_s);
    // Removing "My company is " leaves Acme on its line. Of the four line feeds after Top, the
    // first three become two and the fourth stays, which makes three; a repeated replacement would
    // have gone down to two.
    EXPECT_EQ(sheet->content(), u"Top\n\n\nBottom\nAcme"_s);
    EXPECT_FALSE(sheet->chip(u"my_company"_s)->isSelected());

    // An instruction removed from between two lines leaves one empty line.
    auto between = owner.sheet(u"Add Memory"_s, u"First"_s);
    between->toggleSuggestion(u"no_emdash"_s);
    between->setContent(between->content() + u"\nLast"_s);
    between->toggleSuggestion(u"no_emdash"_s);
    // The line feeds before and after the removed text now meet. Two in a row are below the three
    // that get shortened, so they stay.
    EXPECT_EQ(between->content(), u"First\n\nLast"_s);

    // Unselecting after the user deleted the text only unmarks the chip.
    auto other = owner.sheet(u"Add Memory"_s, u"Mine"_s);
    other->toggleSuggestion(u"verify_sources"_s);
    other->setContent(u"Mine"_s);
    other->toggleSuggestion(u"verify_sources"_s);
    EXPECT_EQ(other->content(), u"Mine"_s);
    EXPECT_TRUE(other->selectedSuggestionIds().isEmpty());
}

TEST(MemoryEditorSheet, ASuggestionPastTheLimitIsCut) {
    Owner owner;
    auto sheet = owner.sheet(u"Add Memory"_s, repeat(u"a"_s, 990));
    sheet->toggleSuggestion(u"no_emdash"_s);
    // 990 letters and the line feed make 991, which leaves room for 9 characters of the
    // suggestion: "Never use". The chip counts as selected although its text is incomplete.
    EXPECT_EQ(sheet->content(), repeat(u"a"_s, 990) + u"\nNever use"_s);
    EXPECT_TRUE(sheet->chip(u"no_emdash"_s)->isSelected());
}

TEST(MemoryEditorSheet, ButtonsCallTheOwnerInOrder) {
    struct Case {
        const char* name;
        // A function and not a pointer, because each case builds its own sheet and the button does
        // not exist before that.
        std::function<CVButton*(MemoryEditorSheet&)> button;
        std::vector<QString> calls;
    };
    // Dismiss comes last in each case, so the owner has the text or the deletion before it is told
    // to close the sheet.
    const std::vector<Case> cases = {
        {"save", [](MemoryEditorSheet& s) { return s.primaryButton(); }, {u"save"_s, u"dismiss"_s}},
        {"delete", [](MemoryEditorSheet& s) { return s.deleteButton(); }, {u"delete"_s, u"dismiss"_s}},
        {"cancel", [](MemoryEditorSheet& s) { return s.cancelButton(); }, {u"dismiss"_s}},
        {"close", [](MemoryEditorSheet& s) { return s.closeButton(); }, {u"dismiss"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        auto sheet = owner.sheet(u"Edit Memory"_s, u"  Be brief.  \n"_s, true, true);
        // The sheet starts switched on, so this click makes false the value that save must report.
        QTest::mouseClick(sheet->enabledToggle(), Qt::LeftButton);
        QTest::mouseClick(c.button(*sheet), Qt::LeftButton);
        EXPECT_EQ(owner.calls, c.calls);
        if (c.calls.front() == u"save"_s) {
            EXPECT_EQ(owner.savedText, u"Be brief."_s);
            EXPECT_FALSE(owner.savedEnabled);
        }
    }
}

// What the user wrote comes back as written: untouched, and after typing
// elsewhere in the text.
TEST(MemoryEditorSheet, SavingKeepsTheUsersCharacters) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"no-break space", u"Call me\u00A0Ada"_s},
        {"line separator", u"First line\u2028second line"_s},
        {"line feeds", u"one\ntwo\n\nthree"_s},
        {"carriage return and line feed", u"one\r\ntwo"_s},
        {"tab and narrow no-break space", u"a\tb\u202Fc"_s},
        {"emoji and combining marks", u"Cafe\u0301 \U0001F469\u200D\U0001F4BB"_s},
    };
    for (const auto& c : cases) {
        Owner owner;
        auto sheet = owner.sheet(u"Edit Memory"_s, c.text);
        // QPlainTextEdit::toPlainText() turns no-break spaces into blanks and line separators into
        // line feeds, so these cases would fail if the content were simply read from it.
        EXPECT_EQ(sheet->content(), c.text) << c.name;
        sheet->save();
        EXPECT_EQ(owner.savedText, c.text) << c.name;
    }
    // Typing at the end keeps the characters before it (the editor's own
    // paragraph breaks come back as line feeds).
    for (const auto& c : cases) {
        // Once edited, this text comes back with a line feed in place of the pair, so it cannot
        // equal the original and is left to the loop above.
        if (c.text.contains(u'\r')) continue;
        Owner owner;
        auto sheet = owner.sheet(u"Edit Memory"_s, c.text);
        // The new "!" has to land behind the existing text, so the cursor is moved to the end
        // first.
        sheet->editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(sheet->editor(), u"!"_s);
        sheet->save();
        EXPECT_EQ(owner.savedText, c.text + u"!"_s) << c.name;
    }
}

TEST(MemoryEditorSheet, TheSheetItselfIs520PointsWideWithItsShadowOutside) {
    Owner owner;
    auto sheet = owner.sheet(u"Add Memory"_s);
    // The sheet is shown without a parent or layout, so it is given its preferred size by hand.
    sheet->resize(sheet->sizeHint());
    sheet->show();
    auto* slab = sheet->findChild<CVSolidModalSlabStyle*>();
    ASSERT_NE(slab, nullptr);
    // The slab widget is wider than the shape it draws, so the 520 is measured on the shape.
    EXPECT_DOUBLE_EQ(slab->shapeRect().width(), 520);
    // The room around the slab holds the shadow, evenly on both sides.
    EXPECT_EQ(sheet->width(), slab->width());
    // These are floating-point rectangles, where right() is left plus width, so no pixel has to be
    // taken off as with QRect. Slab and sheet are equally wide, so the margins hold for the sheet
    // too.
    EXPECT_DOUBLE_EQ(slab->shapeRect().left(), slab->width() - slab->shapeRect().right());
    // Every text of the sheet gets the height it needs at its width.
    for (auto* text : sheet->findChildren<CVText*>()) {
        // Hidden texts are given no room by the layout, so their height says nothing.
        if (!text->isVisible()) continue;
        // A wrapping text needs a height that depends on the width it got; the others are measured
        // by their size hint.
        const int needed = text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
        EXPECT_GE(text->height(), needed) << text->text().toStdString();
    }
}
