/*
 * Checks the loading animations of the overlay by value and by picture, without waiting in real
 * time. The pure functions come first: phrases, typing and erasing frames, arc pieces and gradient
 * stops are compared with worked numbers. The title tests then play those frames through a widget
 * on a manual scheduler, which each test sets up before the widget and moves forward by hand. The
 * drawing tests paint into images at a chosen moment and compare them with a fresh loader, an
 * outline or a gradient drawn here. The final one watches the heap and needs glibc for it.
 */
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/Scheduler.h"
#include "overlay/ArcTraceLoader.h"
#include "overlay/LoadingStatusTitle.h"
#include "overlay/OverlayStyle.h"
#include "overlay/ShimmerText.h"
#include "overlay/Typewriter.h"

using namespace corvane;
using namespace corvane::typewriter;
using Kind = OverlayViewModel::LoadingKind;

TEST(Typewriter, PhrasesPrefixesAndTaskIds) {
    EXPECT_EQ(typewriterPhrases(Kind::improving, std::nullopt),
              QStringList({"Reading selection…", "Detecting intent…", "Drafting result…", "Polishing…"}));
    EXPECT_EQ(typewriterPhrases(Kind::submittingRefine, std::nullopt),
              QStringList({"Reading your answers…", "Tightening the draft…", "Polishing…"}));
    // With a transform title the phrase follows a dash, so its first letter turns lower case.
    EXPECT_EQ(typewriterPhrases(Kind::improving, QStringLiteral("Summarise")).first(), QStringLiteral("reading selection…"));
    // The index wraps round the phrase list: 5 over four phrases is 1, the second one. In the next
    // check 3 over three phrases is 0, the first again.
    EXPECT_EQ(typewriterPhrase(5, Kind::improving, QStringLiteral("Summarise")), QStringLiteral("Summarise — detecting intent…"));
    EXPECT_EQ(typewriterPhrase(3, Kind::submittingRefine, std::nullopt), QStringLiteral("Reading your answers…"));
    // The three inputs are joined with bars, and a missing title leaves its field empty, so the id
    // still differs whenever the kind or the motion flag does.
    EXPECT_EQ(typewriterTaskID(Kind::improving, std::nullopt, false), QStringLiteral("improving||false"));
    EXPECT_EQ(typewriterTaskID(Kind::submittingRefine, QStringLiteral("T"), true), QStringLiteral("submittingRefine|T|true"));
}

TEST(Typewriter, FramesOfAPhraseCountUserPerceivedCharacters) {
    // "Polishing…" is 10 characters: "…" and a flag emoji are one each.
    const auto typing = typingFrames(QStringLiteral("Polishing…"), 0.042, 1.35);
    ASSERT_EQ(typing.size(), 10);
    EXPECT_EQ(typing.first(), (TypewriterFrame{QStringLiteral("P"), 0.042, false}));
    // The last typing frame carries the hold of 1.35 s in place of a typing step, and its flag
    // marks the phrase as complete.
    EXPECT_EQ(typing.last(), (TypewriterFrame{QStringLiteral("Polishing…"), 1.35, true}));
    const auto erasing = erasingFrames(QStringLiteral("Polishing…"), 0.024, 0.25);
    // Erasing starts with one character already gone and ends on the empty string, so ten
    // characters again give ten frames. The blank pause sits on the last of them.
    ASSERT_EQ(erasing.size(), 10);
    EXPECT_EQ(erasing.first(), (TypewriterFrame{QStringLiteral("Polishing"), 0.024, false}));
    EXPECT_EQ(erasing.last(), (TypewriterFrame{QString(), 0.25, false}));
    double cycle = 0;
    for (const auto& f : typing + erasing) cycle += f.delay;
    // Nine steps each way, not ten, because the last frame of each run has the pause as its delay:
    // 0.378 + 1.35 + 0.216 + 0.25 = 2.194.
    EXPECT_NEAR(cycle, 9 * 0.042 + 1.35 + 9 * 0.024 + 0.25, 1e-9);  // about 2.19 s

    const auto flag = typingFrames(QStringLiteral("a🇩🇪"), 0.1, 1);
    // The string is five UTF-16 units: one for the letter and two for each half of the flag.
    // Stepping by unit would show broken halves, so the flag must arrive in one frame.
    ASSERT_EQ(flag.size(), 2);
    EXPECT_EQ(flag[1].text, QStringLiteral("a🇩🇪"));
    EXPECT_TRUE(typingFrames(QString(), 0.1, 1).isEmpty());
    EXPECT_TRUE(erasingFrames(QString(), 0.1, 1).isEmpty());
}

TEST(LoadingStatusTitle, TypesHoldsErasesOnTheDrivenClock) {
    // Declared before the title, so the clock is there when the title starts its run and is
    // destroyed after it.
    ScopedManualScheduler clock;
    LoadingStatusTitle title(Kind::improving, std::nullopt, false);
    QSignalSpy announced(&title, &LoadingStatusTitle::announced);
    title.show();
    // The first frame shows at once, and its delay runs afterwards. That is why 18 characters need
    // only 17 steps.
    EXPECT_EQ(title.typedFragment(), QStringLiteral("R"));
    // The tiny extra puts the clock just past the due time, so rounding in the sum cannot leave
    // the step undone.
    clock.scheduler.advance(0.042 + 1e-6);
    EXPECT_EQ(title.typedFragment(), QStringLiteral("Re"));
    // "Reading selection…" has 18 characters: complete after 17 more steps.
    clock.scheduler.advance(0.042 * 16 + 1e-6);
    EXPECT_EQ(title.typedFragment(), QStringLiteral("Reading selection…"));
    // One announcement for the whole phrase, none for the partial text before it.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("Reading selection…"));
    // Held for 1.35 s, then erasing.
    clock.scheduler.advance(1.349);
    EXPECT_EQ(title.typedFragment(), QStringLiteral("Reading selection…"));
    clock.scheduler.advance(0.002);
    EXPECT_EQ(title.typedFragment(), QStringLiteral("Reading selection"));
    // Seventeen characters are left after the first erasing frame, so seventeen steps of 0.024 s
    // empty the title.
    clock.scheduler.advance(0.024 * 17 + 0.001);
    EXPECT_EQ(title.typedFragment(), QString());
    // Blank for 0.25 s, then the next phrase starts.
    clock.scheduler.advance(0.245);
    EXPECT_EQ(title.typedFragment(), QString());
    clock.scheduler.advance(0.01);
    EXPECT_EQ(title.typedFragment(), QStringLiteral("D"));
    // The accessible name stays put while the text types; the phrases go out through the announced
    // signal instead.
    EXPECT_EQ(title.accessibleName(), QStringLiteral("Working"));
}

TEST(LoadingStatusTitle, TransformPrefixStandsStill) {
    ScopedManualScheduler clock;
    LoadingStatusTitle title(Kind::improving, QStringLiteral("Summarise"), false);
    title.show();
    clock.scheduler.advance(0.042 * 3 + 0.001);
    // The prefix is whole from the start and only the phrase types: "r" on show, then three steps
    // make "read".
    EXPECT_EQ(title.visibleText(), QStringLiteral("Summarise — read"));
    EXPECT_EQ(title.accessibleName(), QStringLiteral("Summarise, working"));
}

TEST(LoadingStatusTitle, ReduceMotionShowsTheFirstPhraseAndStops) {
    ScopedManualScheduler clock;
    LoadingStatusTitle title(Kind::improving, std::nullopt, true);
    QSignalSpy announced(&title, &LoadingStatusTitle::announced);
    title.show();
    clock.scheduler.advance(10);
    EXPECT_EQ(title.visibleText(), QStringLiteral("Reading selection…"));
    EXPECT_EQ(title.accessibleName(), QStringLiteral("Reading selection…"));
    EXPECT_EQ(announced.count(), 0);
    // Nothing is left waiting on the scheduler, so a title with reduced motion does no work after
    // its first paint.
    EXPECT_EQ(clock.scheduler.pendingCount(), 0);

    // Turning it on during a run ends the run and shows the first phrase at once.
    LoadingStatusTitle running(Kind::submittingRefine, std::nullopt, false);
    running.show();
    clock.scheduler.advance(0.2);
    EXPECT_FALSE(running.typedFragment().isEmpty());
    running.setReduceMotion(true);
    // The typed fragment belongs to a running animation and is empty once that ends; the visible
    // text then gives the whole phrase.
    EXPECT_EQ(running.typedFragment(), QString());
    EXPECT_EQ(running.visibleText(), QStringLiteral("Reading your answers…"));
    const QString before = running.visibleText();
    clock.scheduler.advance(5);
    EXPECT_EQ(running.visibleText(), before);
}

TEST(LoadingStatusTitle, RefineCyclesItsThreePhrases) {
    ScopedManualScheduler clock;
    LoadingStatusTitle title(Kind::submittingRefine, std::nullopt, false);
    QSignalSpy announced(&title, &LoadingStatusTitle::announced);
    title.show();
    // The cap of 4000 steps, 40 s of driven time, makes a title that stops announcing fail the
    // count below rather than loop for ever. The fourth announcement is needed to see the list
    // wrap to its first phrase.
    for (int i = 0; i < 4000 && announced.count() < 4; ++i) clock.scheduler.advance(0.01);
    ASSERT_EQ(announced.count(), 4);
    EXPECT_EQ(announced[0][0].toString(), QStringLiteral("Reading your answers…"));
    EXPECT_EQ(announced[1][0].toString(), QStringLiteral("Tightening the draft…"));
    EXPECT_EQ(announced[2][0].toString(), QStringLiteral("Polishing…"));
    EXPECT_EQ(announced[3][0].toString(), QStringLiteral("Reading your answers…"));
}

TEST(LoadingAnimations, ArcPiecesAtPhasesAndMorph) {
    using Piece = ArcTraceLoader::Piece;
    // Remainder 0.12 s: phase 0.05, two pieces.
    EXPECT_NEAR(ArcTraceLoader::phaseAt(2.4 * 1000 + 0.12), 0.05, 1e-9);
    // The arc is 0.28 of a lap long and ends at the phase. Here its tail falls at 0.05 - 0.28 =
    // -0.23, which wraps to 0.77, so it splits at the lap's start with the tail piece first.
    const auto wrap = ArcTraceLoader::pieces(0.05);
    ASSERT_EQ(wrap.size(), 2);
    EXPECT_NEAR(wrap[0].from, 0.77, 1e-9);
    EXPECT_EQ(wrap[0].to, 1);
    EXPECT_EQ(wrap[1], (Piece{0, 0.05}));
    // Remainder 1.2 s: phase 0.5, one piece 0.22..0.5.
    EXPECT_NEAR(ArcTraceLoader::phaseAt(1.2), 0.5, 1e-9);
    const auto one = ArcTraceLoader::pieces(0.5);
    ASSERT_EQ(one.size(), 1);
    EXPECT_NEAR(one[0].from, 0.22, 1e-9);
    EXPECT_EQ(one[0].to, 0.5);
    // Morph 1: the arc is gone, the dot at 85 %.
    EXPECT_EQ(ArcTraceLoader::arcOpacity(1), 0);
    EXPECT_NEAR(ArcTraceLoader::dotOpacity(1), 0.85, 1e-9);
    EXPECT_NEAR(ArcTraceLoader::arcOpacity(0), 0.7, 1e-9);
    EXPECT_EQ(ArcTraceLoader::dotOpacity(0), 0);
}

// The arc is drawn where its lap fractions fall on the slab's outline, and a
// loader that was drawn at one size draws the next size as a new one would.
TEST(LoadingAnimations, ArcFollowsTheOutlineAfterAResize) {
    const auto frame = [](const ArcTraceLoader& loader, QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        loader.paintFrame(painter, QSizeF(size), 1.2);  // phase 0.5: the piece 0.22 .. 0.5
        return image;
    };
    // Looks in a 7 x 7 pixel square round the point, which allows for rounding and the stroke's
    // soft edge. Alpha of 40 or less does not count as ink.
    const auto inkNear = [](const QImage& image, QPointF at) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const QPoint p = at.toPoint() + QPoint(dx, dy);
                if (image.rect().contains(p) && qAlpha(image.pixel(p)) > 40) return true;
            }
        return false;
    };
    ArcTraceLoader reused(22, 6);
    // Drawn once at another size, so that anything the loader keeps from this outline would show
    // up in the comparisons below.
    frame(reused, QSize(640, 160));
    for (const QSize size : {QSize(640, 300), QSize(420, 220)}) {
        const QImage drawn = frame(reused, size);
        EXPECT_EQ(drawn, frame(ArcTraceLoader(22, 6), size)) << size.width() << "x" << size.height();
        // The same outline as the loader's: inset by 6, with the corner radius reduced by that
        // inset, 22 - 6 = 16.
        const QPainterPath outline = overlay_style::roundedRect(QRectF(6, 6, size.width() - 12, size.height() - 12), 16);
        // These fractions lie inside the piece 0.22 .. 0.5, the outer two 0.03 from its ends;
        // those on the next line lie well outside it.
        for (const double at : {0.25, 0.36, 0.47}) EXPECT_TRUE(inkNear(drawn, outline.pointAtPercent(at))) << at;
        for (const double at : {0.1, 0.65, 0.9}) EXPECT_FALSE(inkNear(drawn, outline.pointAtPercent(at))) << at;
    }
}

TEST(LoadingAnimations, ShimmerBandSweeps) {
    EXPECT_NEAR(ShimmerText::bandPosition(0), -0.25, 1e-9);
    // A sweep takes 1.9 s and moves the band from -0.25 to 1.25, so half of it gives -0.25 + 0.75
    // = 0.5.
    EXPECT_NEAR(ShimmerText::bandPosition(0.95), 0.5, 1e-9);
    EXPECT_NEAR(ShimmerText::bandPosition(1.9 * 3 + 0.95), 0.5, 1e-6);
    const auto stops = ShimmerText::stops(0.1, Qt::gray, Qt::black);
    ASSERT_EQ(stops.size(), 5);
    // The band reaches 0.18 to each side of its centre: 0.1 - 0.18 would be -0.08, outside what a
    // gradient accepts.
    EXPECT_EQ(stops[1].first, 0);  // clamped
    EXPECT_NEAR(stops[2].first, 0.1, 1e-9);
    EXPECT_EQ(stops[2].second, QColor(Qt::black));
    EXPECT_NEAR(stops[3].first, 0.28, 1e-9);
}

namespace {

// The subtitle as the widget paints it at band position `p`.
QImage shimmerFrame(ShimmerText& shimmer, ScopedManualScheduler& clock, double p) {
    // The inverse of bandPosition: p = 0.5 gives half a sweep. It holds from -0.25 up to but not
    // including 1.25, where the next sweep begins.
    clock.scheduler.setWallTime((p + 0.25) / 1.5 * ShimmerText::sweepSeconds);
    QImage image(shimmer.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Without the window background flag the widget leaves the white fill in place, the same
    // ground the expected picture has.
    shimmer.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Both images must have the same size, as b is read at a's coordinates. Alpha is left out.
int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                                std::abs(qBlue(pa) - qBlue(pb))});
        }
    return largest;
}

}  // namespace

// The band drawn as one gradient with the stops of its position, on either
// edge, across the middle and off both ends: the widget shows the same.
TEST(LoadingAnimations, ShimmerFramesShowTheBandOfTheirStops) {
    ScopedManualScheduler clock;
    const QString text = QStringLiteral("Improving your prompt");
    QFont font;
    font.setPixelSize(28);
    ShimmerText shimmer(text, font, 1);
    shimmer.resize(420, 40);
    // At -0.24 and 1.24 the band, 0.18 to each side, lies wholly off the widget, so the text has
    // its plain colour there.
    for (const double p : {-0.24, -0.1, 0.05, 0.3, 0.5, 0.9, 1.1, 1.24}) {
        SCOPED_TRACE(p);
        QImage expected(shimmer.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Spans the widget's full width, not the text's, because the stops are fractions of
            // that width.
            QLinearGradient gradient(0, 0, shimmer.width(), 0);
            gradient.setStops(ShimmerText::stops(p, overlay_style::secondary(), overlay_style::primary()));
            painter.setPen(QPen(QBrush(gradient), 1));
            painter.setFont(font);
            painter.drawText(shimmer.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        // Colour tables of different lengths round apart by a step or two.
        EXPECT_LE(largestChannelDifference(shimmerFrame(shimmer, clock, p), expected), 3);
    }
}

#if defined(__GLIBC__)
// Each frame of the sweep is a new band position; painting many of them
// leaves nothing behind (the painter keeps every gradient it is handed).
TEST(LoadingAnimations, ShimmerSweepKeepsNoMemoryPerFrame) {
    ScopedManualScheduler clock;
    ShimmerText shimmer(QStringLiteral("Improving your prompt"), QFont(), 1);
    shimmer.resize(420, 40);
    // The first frames fill font and glyph caches that stay for good; painting them before the
    // first reading keeps them out of the difference.
    for (int i = 0; i < 5; ++i) shimmerFrame(shimmer, clock, 0.5);
    const auto before = mallinfo2().uordblks;
    // 150 different positions, 0.01 apart, from -0.25 to 1.24.
    for (int i = 0; i < 150; ++i) shimmerFrame(shimmer, clock, -0.25 + 1.5 * i / 150.0);
    const auto after = mallinfo2().uordblks;
    // The readings are unsigned, so a heap that shrank is taken as 0 instead of wrapping to a huge
    // number. The limit comes to about 870 bytes a frame, which leaves room for unrelated
    // allocations.
    EXPECT_LT(after > before ? after - before : 0, 128u * 1024);
}
#endif
