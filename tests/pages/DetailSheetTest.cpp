/*
 * Builds the history detail sheet from hand-made items and reads back what it shows: title, kind
 * badge, intent chip, dates and the two texts. It then presses the buttons. The copy tests use the
 * real clipboard together with a manual scheduler, so the moment a label resets can be pinned to a
 * hundredth of a second. The close test covers both ways out, a callback when one was given and a
 * signal when none was.
 */
#include <QSignalSpy>

#include "PagesTestSupport.h"
#include "core/Scheduler.h"
#include "design/CVButton.h"
#include "design/CVIntentChip.h"
#include "design/CVRewriteKindBadge.h"
#include "design/CVText.h"
#include "pages/CVHistoryDetailSheet.h"
#include "pages/SelectableText.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using Item = HistoryClient::Item;

namespace {

const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// A complete item with no title set. Tests change just the field they are about, so the other
// fields keep showing valid content.
Item sample() {
    Item i;
    i.id = u"h-1"_s;
    i.kind = Item::Kind::improve;
    i.intent = u"writing.email"_s;
    i.model = u"standard"_s;
    i.created_at = u"2026-12-14T09:05:00Z"_s;
    i.input_text = u"make this email nicer"_s;
    i.output_text = u"Rewrite this e-mail so it reads warmly and clearly."_s;
    return i;
}

TEST(DetailSheetTest, TitleKindAndIntentFollowTheItem) {
    theme::setAnimationsEnabled(false);
    const QString sixty = QString(60, u'a');
    // Only an unset or empty title falls back to the input; one made of spaces counts as a title.
    // The fallback is the first line, cut to 45 characters plus an ellipsis when long, so 60
    // letters become 46 characters. Input with nothing but white space ends at the fixed wording.
    const struct {
        const char* name;
        std::optional<QString> title;
        QString input;
        QString shown;
    } titles[] = {
        {"service title", u"Warmer e-mail"_s, u"ignored"_s, u"Warmer e-mail"_s},
        {"blank title is kept", u"   "_s, u"ignored"_s, u"   "_s},
        {"empty title falls back", u""_s, u"first line\nsecond"_s, u"first line"_s},
        {"long first line is cut", std::nullopt, sixty + u"\nsecond line"_s, sixty.left(45) + u"…"_s},
        {"nothing at all", std::nullopt, u"  \n "_s, u"Untitled prompt"_s},
    };
    for (const auto& t : titles) {
        Item item = sample();
        item.title = t.title;
        item.input_text = t.input;
        CVHistoryDetailSheet sheet(item, [] {});
        EXPECT_EQ(sheet.titleText()->text(), t.shown) << t.name;
        EXPECT_EQ(sheet.titleText()->maxLines(), 2);
        // The texts are shown whole, whatever the title.
        EXPECT_EQ(sheet.originalText()->text(), t.input);
    }

    Item refine = sample();
    refine.kind = Item::Kind::refine;
    // Without an intent there is no chip at all, so callers of intentChip() must expect null.
    refine.intent = QString();
    CVHistoryDetailSheet refined(refine, [] {});
    EXPECT_TRUE(refined.kindBadge()->isRefine());
    EXPECT_EQ(refined.intentChip(), nullptr);

    CVHistoryDetailSheet improved(sample(), [] {});
    EXPECT_FALSE(improved.kindBadge()->isRefine());
    ASSERT_NE(improved.intentChip(), nullptr);
    EXPECT_EQ(improved.intentChip()->displayIntent(), u"writing · email"_s);
    EXPECT_EQ(improved.improvedText()->text(), sample().output_text);
    EXPECT_FALSE(improved.timeText()->text().isEmpty());
    // The slab itself is 720 by 500; the widget adds room for its shadow.
    EXPECT_NEAR(improved.shapeRect().width(), 720, 1);
    EXPECT_NEAR(improved.shapeRect().height(), 500, 1);

    Item undated = sample();
    // Text that does not parse as a date leaves both time labels empty instead of showing the raw
    // string.
    undated.created_at = u"someday"_s;
    CVHistoryDetailSheet noDate(undated, [] {});
    EXPECT_TRUE(noDate.relativeText()->text().isEmpty());
    EXPECT_TRUE(noDate.timeText()->text().isEmpty());
    // The switch is global and these tests have no fixture to restore it.
    theme::setAnimationsEnabled(true);
}

TEST(DetailSheetTest, CopyButtonsCopyTheirOwnTextAndResetAfterTheirOwnPress) {
    ScopedManualScheduler clock;
    CVHistoryDetailSheet sheet(sample(), [] {});
    // A known earlier content proves that the press itself put the new text there.
    QGuiApplication::clipboard()->setText(u"earlier"_s);

    sheet.copyImprovedButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sample().output_text);
    EXPECT_EQ(sheet.copyImprovedButton()->text(), u"Copied"_s);
    EXPECT_EQ(sheet.copyImprovedButton()->symbol(), u"checkmark"_s);
    // The ampersand marks the keyboard mnemonic and is part of text(). The other button must not
    // react to this press.
    EXPECT_EQ(sheet.copyOriginalButton()->text(), u"Copy &original"_s);
    clock.scheduler.advance(1.61);
    EXPECT_EQ(sheet.copyImprovedButton()->text(), u"Copy &improved"_s);
    EXPECT_EQ(sheet.copyImprovedButton()->symbol(), u"doc.on.doc"_s);

    sheet.copyOriginalButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sample().input_text);
    clock.scheduler.advance(1.0);
    sheet.copyOriginalButton()->click();
    // The presses came at 0 and 1.0 s, so this is 1.59 s. The first press's reset is due at 1.6 s
    // and the second press does not move it: at 1.61 s the label is back, only 0.61 s after the
    // second press.
    clock.scheduler.advance(0.59);
    EXPECT_EQ(sheet.copyOriginalButton()->text(), u"Copied"_s);
    clock.scheduler.advance(0.02);
    EXPECT_EQ(sheet.copyOriginalButton()->text(), u"Copy &original"_s);
    EXPECT_EQ(sheet.copyImprovedButton()->text(), u"Copy &improved"_s);
}

TEST(DetailSheetTest, CloseCallsOnDismissOrAsksToBeDismissed) {
    int dismissed = 0;
    CVHistoryDetailSheet withCallback(sample(), [&] { ++dismissed; });
    QSignalSpy asked(&withCallback, &CVHistoryDetailSheet::dismissRequested);
    EXPECT_EQ(withCallback.closeButton()->toolTip(), u"Close"_s);
    withCallback.closeButton()->click();
    EXPECT_EQ(dismissed, 1);
    // A callback replaces the signal. If both fired, an owner listening to both would dismiss
    // twice.
    EXPECT_EQ(asked.count(), 0);

    CVHistoryDetailSheet bare(sample());
    QSignalSpy bareAsked(&bare, &CVHistoryDetailSheet::dismissRequested);
    bare.closeButton()->click();
    EXPECT_EQ(bareAsked.count(), 1);
}

}  // namespace
