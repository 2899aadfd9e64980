/*
 * Checks the small labels and the view header by their text, accessible names, sizes, fonts and
 * painted colours. Most widgets are never shown: they are sized by hand and rendered over a known
 * background, and a pixel is compared with the expected translucent colour laid over the same
 * background. The header's baseline test shows its window and polls, because the position it
 * checks comes out of the layout.
 */
#include "DesignTestSupport.h"
#include "design/BrandFont.h"
#include "design/CVAppMark.h"
#include "design/CVIntentChip.h"
#include "design/CVKeyCap.h"
#include "design/CVLiftBadge.h"
#include "design/CVRewriteKindBadge.h"
#include "design/CVViewHeader.h"
#include "design/CVText.h"

#include <QHBoxLayout>

#include <cmath>

#include "QtTestSupport.h"

using namespace corvane;
using namespace corvane::test;

TEST(Badges, IntentChipSplitsAtTheFirstDotOfANonEmptyPiece) {
    // Leading dots are skipped and the split falls on the first dot after some text, so "..x.y"
    // gives x and y. What follows that dot is kept whole: "a.b.c" gives a and b.c, and "a..b"
    // gives a and .b. Without two pieces, as in "x." or "...", the text stays as it was.
    const std::pair<const char*, const char*> cases[] = {
        {"writing.email", "writing \u00B7 email"}, {"a.b.c", "a \u00B7 b.c"}, {"..x.y", "x \u00B7 y"},
        {"a..b", "a \u00B7 .b"}, {"x.", "x."}, {"x", "x"}, {"", ""}, {".", "."}, {"...", "..."},
    };
    for (const auto& [intent, shown] : cases)
        EXPECT_EQ(CVIntentChip::displayIntent(QString::fromUtf8(intent)), QString::fromUtf8(shown)) << intent;
    CVIntentChip empty(QString{});
    EXPECT_EQ(empty.accessibleName(), QStringLiteral("Intent: "));
    CVIntentChip chip(QStringLiteral("writing.email"));
    // The accessible name carries the split form that is shown, not the raw intent.
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("Intent: writing \u00B7 email"));
}

TEST(Badges, KeyCapPadsOnlyLabelsOfTwoOrMoreCharacters) {
    CVKeyCap letter(QStringLiteral("K")), modifier(QStringLiteral("\u2303")), space(QStringLiteral("Space")),
        empty(QString{});
    EXPECT_EQ(letter.sizeHint().width(), 26);
    EXPECT_EQ(modifier.sizeHint().width(), 26);
    EXPECT_EQ(empty.sizeHint(), QSize(26, 24));
    const qreal textWidth = QFontMetricsF(space.font()).horizontalAdvance(QStringLiteral("Space"));
    // A longer label is as wide as its text in the cap's own font plus 16, rounded up to a whole
    // pixel. One-character caps stay at 26 whatever their glyph, so "K" and the modifier sign
    // match.
    EXPECT_EQ(space.sizeHint().width(), std::ceil(textWidth + 16));
    // One character made of two code points counts as one.
    CVKeyCap flag(QStringLiteral("e\u0301"));
    // The label is e followed by a combining accent: two code units in the QString but one
    // character to the reader. A test on the string's length would pad it.
    EXPECT_EQ(flag.sizeHint().width(), 26);
    EXPECT_NEAR(fontPixelSize(space.font()), 13.44, 0.05);
}

TEST(Badges, KeyCapFillPerScheme) {
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SchemeScope scope(scheme);
        CVKeyCap cap(QStringLiteral("Space"));
        // The cap is never shown or laid out, so it needs its size before rendering.
        cap.resize(cap.sizeHint());
        const QImage image = renderOver(&cap);
        const QColor fill = scheme == ColorScheme::Dark ? theme::white(0.1) : theme::white(0.9);
        // x = 4 at half height lies in the padding left of the word, so the pixel is pure fill
        // with no glyph in it.
        EXPECT_TRUE(near(image.pixelColor(4, cap.height() / 2), over(fill))) << name(scheme);
    }
}

TEST(Badges, LiftBadgeTextAndKindBadgeColours) {
    EXPECT_EQ(CVLiftBadge::text(0), QStringLiteral("0%"));
    EXPECT_EQ(CVLiftBadge::text(-7), QStringLiteral("-7%"));
    EXPECT_EQ(CVLiftBadge::text(42), QStringLiteral("42%"));
    for (auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        // The refine orange is the same in both schemes, while the improve colour follows the
        // scheme's accent.
        EXPECT_EQ(CVRewriteKindBadge::color(true, scheme), QColor(255, 159, 10));
        EXPECT_EQ(CVRewriteKindBadge::color(false, scheme), theme::accent(scheme));
    }
    CVRewriteKindBadge refine(true), improve(false);
    EXPECT_EQ(refine.accessibleName(), QStringLiteral("Refine"));
    EXPECT_EQ(improve.accessibleName(), QStringLiteral("Improve"));
    SchemeScope scope(ColorScheme::Light);
    refine.resize(refine.sizeHint());
    const QImage image = renderOver(&refine);
    // Left of the icon, inside the capsule: the orange at 0.13.
    EXPECT_TRUE(near(image.pixelColor(5, refine.height() / 2), over(theme::withOpacity(QColor(255, 159, 10), 0.13))));
}

TEST(Badges, AppMarkGeometry) {
    // The radius is 0.3 of the mark's size: 24 gives 7.2 and 22 gives 6.6.
    EXPECT_DOUBLE_EQ(CVAppMark::cornerRadius(24), 7.2);
    EXPECT_DOUBLE_EQ(CVAppMark::cornerRadius(22), 6.6);
    CVAppMark mark(QStringLiteral("Im"), 24);
    EXPECT_EQ(mark.sizeHint(), QSize(24, 24));
    EXPECT_NEAR(fontPixelSize(mark.font()), 11.29, 0.01);
}

TEST(Badges, ViewHeaderKeepsTheTitleAtTheLeadingEdge) {
    CVViewHeader header(QStringLiteral("History"), QStringLiteral("Your recent rewrites"));
    header.resize(600, header.sizeHint().height());
    // The header is not shown, so its layout is run by hand; without this the title would not have
    // its final position and width yet.
    header.layout()->activate();
    EXPECT_EQ(header.titleText()->x(), 0);
    // Less than half of the 600 pixels: the title keeps to its own width and is not stretched
    // across the header.
    EXPECT_LT(header.titleText()->width(), 300);
    EXPECT_NEAR(fontPixelSize(header.titleText()->font()), 23, 0.01);
    EXPECT_EQ(header.titleText()->font().letterSpacing(), -0.5);
}

TEST(Badges, ViewHeaderSetsTheAccessoryOnTheTitlesBaseline) {
    // A one-line text is drawn centred in its height.
    auto baselineIn = [](const QWidget& header, const CVText* text) {
        const QFontMetricsF metrics(text->font());
        // The line's top is at (height - ascent - descent) / 2, and adding the ascent gives
        // (height + ascent - descent) / 2. With height 20, ascent 12 and descent 4 the top is 2
        // and the baseline 14. Mapping into the header makes texts at different depths comparable.
        return text->mapTo(&header, QPointF(0, (text->height() + metrics.ascent() - metrics.descent()) / 2)).y();
    };
    // A small text inside a row (like a count capsule), then a view without text.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    // The margins move the count down inside its row, so aligning the row's own edge would miss;
    // the header has to find the text within it.
    rowLayout->setContentsMargins(10, 5, 10, 5);
    auto* count = new CVText(QStringLiteral("12 items"));
    count->setFont(brandFont(12));
    rowLayout->addWidget(count);
    // The header takes the row in as a descendant, which mapTo above requires, and so deletes it
    // along with itself.
    CVViewHeader withText(QStringLiteral("History"), QStringLiteral("Your recent rewrites"), row);
    withText.resize(600, withText.sizeHint().height());
    withText.show();
    ASSERT_TRUE(test::waitUntil([&] { return std::abs(baselineIn(withText, withText.titleText()) - baselineIn(withText, count)) < 1; }))
        << baselineIn(withText, withText.titleText()) << " vs " << baselineIn(withText, count);
    EXPECT_EQ(withText.titleText()->y(), 0) << "the taller title stays at the top";

    auto* plain = new QWidget;
    plain->setFixedSize(20, 20);
    CVViewHeader withoutText(QStringLiteral("History"), QStringLiteral("Your recent rewrites"), plain);
    withoutText.resize(600, withoutText.sizeHint().height());
    withoutText.show();
    ASSERT_TRUE(test::waitUntil([&] {
        // Without a text inside, the view's bottom edge is what must meet the title's baseline, to
        // within a pixel.
        return std::abs(baselineIn(withoutText, withoutText.titleText()) - (plain->y() + plain->height())) < 1;
    })) << "a view without text stands on the baseline";
}
