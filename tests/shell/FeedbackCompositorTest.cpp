// The feedback window on a desktop whose compositor draws shadows, run by
// scripts/desktop-session.sh (at scale 1 and, with QT_SCALE_FACTOR=2, at 2x):
// in the light and the dark look, over a light and over a dark page, the
// screen outside the card is exactly the screen without the window (no
// shadow or band around the transparent frame, no square corners behind the
// round ones), and the card's fill is the same over both pages. Pictures go to
// $QUILLORY_GALLERY_DIR when set.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "CompositedScreen.h"
#include "design/AppearancePreference.h"
#include "platform/Compositor.h"
#include "shell/feedback/FeedbackPanel.h"
#include "shell/feedback/FeedbackView.h"
#include "shell/feedback/FeedbackWindowController.h"

using namespace corvane;
using namespace corvane::test;

namespace {

TEST(FeedbackCompositor, OnlyTheCardIsDrawnAndItsFillHidesThePage) {
    if (!platform::compositingManagerRunning()) GTEST_SKIP() << "no compositing manager runs on this desktop";
    const int scale = qRound(screenRatio());
    for (const bool darkLook : {false, true}) {
        AppearancePreference::apply(darkLook ? AppearancePreference::Dark : AppearancePreference::Light);
        QColor fillOver[2];
        for (const bool darkPage : {false, true}) {
            SCOPED_TRACE(std::string(look(darkLook)) + " window over a " + look(darkPage) + " page");
            BusyPage page(darkPage);
            ASSERT_TRUE(showPage(page));
            const QImage screenBefore = grabScreen(QGuiApplication::primaryScreen()->geometry());
            FeedbackWindowController controller;
            controller.show(FeedbackMode::feedback);
            FeedbackPanel* panel = controller.window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
            const quint32 window = quint32(panel->winId());
            const QRect frame = panel->geometry();
            // Room for a compositor's shadow all around.
            const QRect grabbed = frame.adjusted(-40, -40, 40, 40);
            ASSERT_TRUE(waitUntilDrawn(screenBefore, grabbed)) << "the compositor never drew the window";
            const QPainterPath card = FeedbackView::cardShape(panel->size()).translated(frame.topLeft() - grabbed.topLeft());
            // A busy compositor draws a new window's frame black around it
            // until it has heard the frame's opacity, which the window
            // restates once the compositor has taken the frame in: the band
            // must go, however long the compositor takes to get there.
            const QImage pageOnly = partOfScreen(screenBefore, grabbed);
            waitUntil([&] { return differenceOutside(pageOnly, grabScreen(grabbed), touched(card)).count == 0; }, 20000);
            const QImage with = settledScreen(grabbed);
            // Inside the card, on its left margin half-way down: no text there.
            const QPointF fillAt = (card.boundingRect().topLeft() + QPointF(6, card.boundingRect().height() / 2)) * scale;
            fillOver[darkPage] = with.pixelColor(fillAt.toPoint());
            controller.close();
            ASSERT_TRUE(waitUntil([&] { return !isViewable(window); }));
            const QImage without = screenWithoutWindow(screenBefore, with, grabbed);
            if (const QString path = galleryPath(QStringLiteral("feedback-%1-on-%2-%3x").arg(look(darkLook), look(darkPage)).arg(scale));
                !path.isEmpty())
                with.save(path);

            const Difference outside = differenceOutside(without, with, touched(card));
            EXPECT_EQ(outside.count, 0) << "around the card:" << outside.where.toStdString();
            const QRectF box = card.boundingRect();
            EXPECT_GT(differenceOutside(without, with, QRegion()).count, int(box.width() * box.height() * scale * scale / 2))
                << "no card drawn";
        }
        if (!platform::blurBehindOffered()) {
            EXPECT_TRUE(sameColour(fillOver[0], fillOver[1], 2))
                << look(darkLook) << ": the page shows through the card: " << fillOver[0].name().toStdString()
                << " over light, " << fillOver[1].name().toStdString() << " over dark";
        }
    }
}

}  // namespace
