/*
 * Shows a history row in a real widget and checks its texts, its clicks, its copy feedback and its
 * hover look. Tests build an item, change the fields they care about and wrap it in a small holder
 * that counts how often the row asks to be opened. Mouse events go straight to the row's parts,
 * and the copy test moves time by hand instead of waiting. Animations are a global switch, so a
 * test that turns them off turns them on again at its end.
 */
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "DesignTestSupport.h"
#include "core/Scheduler.h"
#include "design/CVAppMark.h"
#include "design/CVButton.h"
#include "pages/CVRewriteListRow.h"
#include "design/CVRowHoverModifier.h"
#include "design/CVText.h"

using namespace corvane;
using namespace corvane::test;
using Item = HistoryClient::Item;

namespace {

// Leaves the title unset, so a row falls back to the input text unless the test sets one. The
// input has two lines on purpose, for the checks on the source line.
Item makeItem(Item::Kind kind = Item::Kind::improve) {
    Item item;
    item.id = QStringLiteral("r-1");
    item.kind = kind;
    item.model = QStringLiteral("standard");
    item.created_at = QStringLiteral("2025-03-01T10:20:30.123Z");
    item.input_text = QStringLiteral("make this email nicer\nsecond line");
    item.output_text = QStringLiteral("Please rewrite this e-mail so it reads warmly and clearly.");
    return item;
}

// The callback holds this holder's address, so a Row must stay where it was built. The counter is
// declared before the row and so is ready before the callback exists. Activating the layout places
// the children at once, which the widths and click points in the tests rely on.
struct Row {
    explicit Row(Item item) : row(std::move(item), [this] { ++opened; }) {
        row.resize(420, row.heightForWidth(420));
        row.show();
        row.layout()->activate();
    }
    int opened = 0;
    CVRewriteListRow row;
};

}  // namespace

TEST(RewriteListRow, MonogramTitleTimeAndSourceLine) {
    // Only EXPECT checks follow, and these do not leave the test when they fail, so the line that
    // restores animations is still reached.
    theme::setAnimationsEnabled(false);
    Row improve(makeItem(Item::Kind::improve));
    Row refine(makeItem(Item::Kind::refine));
    EXPECT_EQ(improve.row.monogramTile()->mark(), QStringLiteral("Im"));
    EXPECT_EQ(refine.row.monogramTile()->mark(), QStringLiteral("Rf"));
    EXPECT_EQ(improve.row.monogramTile()->tileSize(), 24);

    // No title: made from the input text; a title wins even over an empty input.
    EXPECT_EQ(improve.row.titleText()->text(), HistoryClient::displayTitle(std::nullopt, makeItem().input_text));
    Item titled = makeItem();
    titled.title = QStringLiteral("Warmer e-mail");
    titled.input_text.clear();
    Row withTitle(titled);
    EXPECT_EQ(withTitle.row.titleText()->text(), QStringLiteral("Warmer e-mail"));
    // A title that is present but empty counts as no title: the row shows the same text as the
    // untitled one.
    Item emptyTitle = makeItem();
    emptyTitle.title = QString();
    EXPECT_EQ(Row(emptyTitle).row.titleText()->text(), improve.row.titleText()->text());

    EXPECT_EQ(improve.row.timeText()->text(), makeItem().createdTimeText());
    EXPECT_FALSE(improve.row.timeText()->text().isEmpty());
    Item undated = makeItem();
    // Not a date, so the time stays empty instead of showing the raw string.
    undated.created_at = QStringLiteral("yesterday");
    Row noTime(undated);
    EXPECT_TRUE(noTime.row.timeText()->text().isEmpty());
    // Widths are whole pixels, so "greater than the width minus one" means at least as wide: an
    // empty time takes no room from the title.
    EXPECT_GT(noTime.row.titleText()->width(), improve.row.titleText()->width() - 1);

    // The line break stays in the stored text; the limit of one line applies when it is laid out.
    EXPECT_EQ(improve.row.sourceText()->text(),
              QStringLiteral("from \u201Cmake this email nicer\nsecond line\u201D"));
    EXPECT_EQ(improve.row.sourceText()->maxLines(), 1);
    EXPECT_TRUE(improve.row.sourceText()->font().italic());
    theme::setAnimationsEnabled(true);
}

TEST(RewriteListRow, LongTextsAreCutToTheirLines) {
    Item item = makeItem();
    // 1000 characters of output and 600 of input, far more than three lines and one line hold at a
    // width of 420.
    item.output_text = QString(QStringLiteral("word ")).repeated(200);
    item.input_text = QString(QStringLiteral("input ")).repeated(100);
    Row row(item);
    const auto preview = row.row.previewText()->visibleLines(row.row.previewText()->width());
    EXPECT_EQ(preview.size(), 3);
    EXPECT_TRUE(preview.last().endsWith(QChar(0x2026)));
    const auto source = row.row.sourceText()->visibleLines(row.row.sourceText()->width());
    EXPECT_EQ(source.size(), 1);
    EXPECT_TRUE(source.first().startsWith(QStringLiteral("from \u201Cinput")));
}

TEST(RewriteListRow, TextColumnAndOpenButtonOpenTheMonogramDoesNot) {
    Row r(makeItem());
    QTest::mouseClick(r.row.monogramTile(), Qt::LeftButton, {}, QPoint(12, 12));
    EXPECT_EQ(r.opened, 0);
    // Blank space at the far end of the column's header line, then on a text.
    QWidget* column = r.row.textColumn();
    QTest::mouseClick(column, Qt::LeftButton, {}, QPoint(column->width() - 2, column->height() - 1));
    EXPECT_EQ(r.opened, 1);
    // The event is sent to the column itself, at the point where the preview lies, so the column
    // has to handle it.
    QTest::mouseClick(column, Qt::LeftButton, {}, r.row.previewText()->geometry().center());
    EXPECT_EQ(r.opened, 2);
    QTest::mouseClick(r.row.openButton(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(r.opened, 3);
    EXPECT_EQ(r.row.openButton()->symbol(), QStringLiteral("arrow.up.right.square"));
    EXPECT_EQ(r.row.openButton()->toolTip(), QStringLiteral("Open details"));
    EXPECT_EQ(r.row.copyButton()->toolTip(), QStringLiteral("Copy improved prompt"));
}

TEST(RewriteListRow, CopyShowsTheCheckFor1Point4SecondsFromTheFirstCopy) {
    ScopedManualScheduler time;
    Row r(makeItem());
    auto* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object. It starts with HTML as well as text, so the
    // test can tell that copying replaces the whole content and leaves no old format behind.
    auto* before = new QMimeData;
    before->setHtml(QStringLiteral("<b>old</b>"));
    before->setText(QStringLiteral("old"));
    clipboard->setMimeData(before);

    QTest::mouseClick(r.row.copyButton(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_TRUE(r.row.isCopied());
    EXPECT_EQ(r.row.copyButton()->symbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(r.row.copyButton()->foreground(ColorScheme::Light), theme::systemGreen(ColorScheme::Light));
    EXPECT_EQ(clipboard->text(), makeItem().output_text);
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());

    // The first copy is at 0 and its reset is due at 1.4. The second copy comes at 1.0, the check
    // is still there at 1.39 and gone at 1.41. Had the second copy restarted the wait, it would
    // last until 2.4.
    time.scheduler.advance(1.0);
    r.row.copyImproved();  // a second copy does not lengthen the first
    time.scheduler.advance(0.39);
    EXPECT_TRUE(r.row.isCopied());
    time.scheduler.advance(0.02);
    EXPECT_FALSE(r.row.isCopied());
    EXPECT_EQ(r.row.copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(r.row.copyButton()->foreground(ColorScheme::Dark), theme::secondary(ColorScheme::Dark));
    // Moves on to 2.41, just past 1.4 seconds after the second copy.
    time.scheduler.advance(1.0);  // the second reset changes nothing
    EXPECT_FALSE(r.row.isCopied());
}

TEST(RewriteListRow, ButtonsAtHalfStrengthUntilHoveredAndStillClickable) {
    // Without animations the opacity jumps to its end value, so it can be compared right after
    // each hover change.
    theme::setAnimationsEnabled(false);
    Row r(makeItem());
    EXPECT_DOUBLE_EQ(r.row.buttonsOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(r.row.openButton()->contentOpacity(), 0.5);
    QTest::mouseClick(r.row.openButton(), Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(r.opened, 1);
    // Hover is tracked by a child object of the row, so the change is sent there and read back
    // from the row.
    hover(r.row.findChild<CVRowHoverModifier*>(), true);
    EXPECT_TRUE(r.row.isHovered());
    EXPECT_DOUBLE_EQ(r.row.buttonsOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(r.row.copyButton()->contentOpacity(), 1.0);
    hover(r.row.findChild<CVRowHoverModifier*>(), false);
    EXPECT_DOUBLE_EQ(r.row.buttonsOpacity(), 0.5);
    theme::setAnimationsEnabled(true);
}
