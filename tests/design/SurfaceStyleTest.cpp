// Surfaces: fills, borders and shapes per scheme, read back from drawn pixels.
#include <QLabel>
#include <QTest>

#include "DesignTestSupport.h"
#include "design/CVCardStyle.h"
#include "design/CVModalBackdrop.h"
#include "design/CVPanelStyle.h"
#include "design/CVSolidModalSlabStyle.h"
#include "design/CVWindowBackground.h"

using namespace corvane;
using namespace corvane::test;

namespace {
// Mid grey leaves room in both directions, so a white overlay shows as lighter and a black one as
// darker.
const QColor kGrey(128, 128, 128);
}

// Checks each surface twice per scheme: the colours it reports through look(), and the pixels it
// really draws over a known grey.
TEST(SurfaceStyle, FillsAndBordersPerScheme) {
    struct Case {
        const char* name;
        // A factory, so that the surface is made only after its scheme has been set.
        std::function<CVSurface*()> make;
        ColorScheme scheme;
        QColor fill;
        QColor border;
    };
    const Case cases[] = {
        {"card", [] { return new CVCardStyle(12, 10); }, ColorScheme::Dark, theme::white(0.045), theme::white(0.06)},
        {"card", [] { return new CVCardStyle(12, 10); }, ColorScheme::Light, theme::white(0.74), theme::black(0.06)},
        {"panel", [] { return new CVPanelStyle(12); }, ColorScheme::Dark, theme::white(0.045), theme::white(0.06)},
        {"panel", [] { return new CVPanelStyle(12); }, ColorScheme::Light, theme::white(0.72), theme::black(0.06)},
        {"slab", [] { return new CVSolidModalSlabStyle(12); }, ColorScheme::Dark, QColor(28, 30, 36), theme::white(0.08)},
        {"slab", [] { return new CVSolidModalSlabStyle(12); }, ColorScheme::Light, QColor(255, 255, 255), theme::black(0.07)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + name(c.scheme));
        // Declared before the surface, so that the scheme holds while the surface is made, drawn
        // and destroyed.
        SchemeScope scope(c.scheme);
        std::unique_ptr<CVSurface> surface(c.make());
        surface->resize(200, 140);
        EXPECT_EQ(surface->look(c.scheme).fill, c.fill);
        EXPECT_EQ(surface->look(c.scheme).border, c.border);
        const QImage image = renderOver(surface.get(), kGrey);
        const QRectF shape = surface->shapeRect();
        // A raised surface's shadow lies around it, not under its translucent fill.
        const QColor under = kGrey;
        // The expected pixel is the translucent fill blended over the grey. For the light card,
        // white at 0.74 over 128 gives 128 + 0.74 x 127, about 222.
        EXPECT_TRUE(near(image.pixelColor(shape.center().toPoint()), over(c.fill, under)));
        // The hairline darkens or lightens the edge against the fill.
        const QColor edge = image.pixelColor(shape.center().x(), shape.top());
        // With 0 as the last argument even a slight difference counts, which is needed because the
        // border is very faint.
        EXPECT_FALSE(near(edge, over(c.fill, under), 0));
    }
}

// Uses blue behind the panels because it has no red, so the red channel tells how much white fill
// covers a pixel. White at 0.72 gives about 184, well above 150, while a bare corner stays near 0,
// below 60.
TEST(SurfaceStyle, FlushBottomPanelHasSquareBottomCornersOnly) {
    SchemeScope scope(ColorScheme::Light);
    CVPanelStyle flush(16, true), round(16, false);
    for (auto* p : {&flush, &round}) p->resize(200, 120);
    const QImage flushImage = renderOver(&flush, QColor(0, 0, 255));
    const QImage roundImage = renderOver(&round, QColor(0, 0, 255));
    const QRectF fr = flush.shapeRect(), rr = round.shapeRect();
    EXPECT_DOUBLE_EQ(fr.bottom(), 120.0);  // no shadow room below a flush panel
    // Bottom corners: filled when flush, background (or shadow) when round.
    const QColor fill = over(theme::white(0.72), QColor(0, 0, 255));
    // One pixel in from the edge lies outside a corner arc of radius 16: from the arc's centre it
    // is about 20 away. It is therefore filled only if the corner is square.
    const QColor flushCorner = flushImage.pixelColor(int(fr.left()) + 1, int(fr.bottom()) - 2);
    EXPECT_GT(flushCorner.red(), 150) << flushCorner.name().toStdString();
    const QColor roundCorner = roundImage.pixelColor(int(rr.left()) + 1, int(rr.bottom()) - 2);
    EXPECT_LT(roundCorner.red(), 60) << roundCorner.name().toStdString();
    // Top corners stay round in both.
    for (const auto& [image, r] : {std::pair{flushImage, fr}, std::pair{roundImage, rr}})
        EXPECT_LT(image.pixelColor(int(r.left()) + 1, int(r.top()) + 1).red(), 60);
    EXPECT_TRUE(near(flushImage.pixelColor(fr.center().toPoint()), fill));
}

TEST(SurfaceStyle, CardTakesTheFullWidthOfferedWithNarrowContent) {
    CVCardStyle card(16, 12);
    auto* label = new QLabel(QStringLiteral("Hi"));
    card.contentLayout()->addWidget(label);
    EXPECT_EQ(card.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    card.resize(400, 80);
    // The card is never shown, so the pending layout is applied by hand before positions are read.
    card.contentLayout()->activate();
    EXPECT_EQ(card.shapeRect().width(), 400);
    EXPECT_EQ(label->x(), 16);  // content hugs the leading edge inside the padding
}

// Draws one and the same widget under both schemes without handling events in between, so a colour
// remembered from the first drawing would fail the test.
TEST(SurfaceStyle, WindowBackgroundTintFollowsTheSchemeAtOnce) {
    CVWindowBackground background;
    background.resize(50, 50);
    EXPECT_EQ(CVWindowBackground::tint(ColorScheme::Dark), QColor::fromRgbF(13 / 255.f, 15 / 255.f, 20 / 255.f, 0.62f));
    // Compared with a tolerance, because QColor stores its channels as integers and 0.55 does not
    // come back exactly.
    EXPECT_NEAR(CVWindowBackground::tint(ColorScheme::Light).alphaF(), 0.55, 0.002);
    QColor dark, light;
    {
        SchemeScope scope(ColorScheme::Dark);
        dark = renderOver(&background).pixelColor(25, 25);
    }
    {
        SchemeScope scope(ColorScheme::Light);
        light = renderOver(&background).pixelColor(25, 25);
    }
    EXPECT_LT(dark.lightness(), 40);
    EXPECT_GT(light.lightness(), 220);
}

TEST(SurfaceStyle, BackdropDismissesOnlyOnClicksOutsideItsContent) {
    // A setting shared by all tests, so it is switched back on at the end. Without animations the
    // backdrop has its final look at once.
    theme::setAnimationsEnabled(false);
    QWidget screen;
    screen.resize(400, 300);
    auto* sheet = new CVSolidModalSlabStyle(12);
    sheet->setFixedSize(160, 100);
    int dismissed = 0;
    auto* backdrop = new CVModalBackdrop([&] { ++dismissed; }, sheet, &screen);
    screen.show();
    backdrop->show();
    EXPECT_EQ(backdrop->geometry(), screen.rect());
    // The sheet's shape is centred; its shadow's room lies around it.
    const QPointF shapeCentre = sheet->shapeRect().translated(sheet->pos()).center();
    // shapeRect() is in the sheet's own coordinates and is moved by the sheet's position before
    // comparing. A difference of 1 allows for whole-pixel placement.
    EXPECT_NEAR(shapeCentre.x(), QRectF(screen.rect()).center().x(), 1.0);
    EXPECT_NEAR(shapeCentre.y(), QRectF(screen.rect()).center().y(), 1.0);

    // Three clicks cover three paths: one sent to the backdrop at a point over the sheet, one sent
    // to the sheet, which would travel on to its parent if ignored, and one near the backdrop's
    // corner, far outside the sheet. Only the last may count.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, sheet->geometry().center());
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dismissed, 0);
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dismissed, 1);
    // The dimming is black at 0.42 over whatever lies below.
    const QImage image = renderOver(backdrop, QColor(255, 255, 255));
    // Sampled in the corner, away from the sheet. White under black at 0.42 leaves 255 x 0.58,
    // about 148.
    EXPECT_TRUE(near(image.pixelColor(5, 5), over(CVModalBackdrop::dimColor(), QColor(255, 255, 255))));
    // It follows its parent's size.
    screen.resize(500, 320);
    // No events are handled by hand first, so the backdrop has to follow within the resize itself.
    EXPECT_EQ(backdrop->geometry(), screen.rect());
    theme::setAnimationsEnabled(true);
}
