// Window transparency helper, window accessor, the glass fallbacks and the
// shape of floating windows.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

#include "DesignTestSupport.h"
#include "core/Log.h"
#include "design/CVLogoMark.h"
#include "design/CVVisualEffect.h"
#include "design/FloatingWindowTraits.h"
#include "design/GlassActionContainer.h"
#include "design/GlassCardBackground.h"
#include "design/GlassStyle.h"
#include "design/WindowAccessor.h"
#include "design/WindowTransparency.h"

using namespace corvane;
using namespace corvane::test;

namespace {
// Runs the window and glass helpers on real widgets and judges them by widget state, by drawn
// pixels and by the lines logged under "window", which windowLines() returns in the order they
// were written. A LogCapture has to exist before the helper under test is called. Work that a
// helper puts off to the event loop runs only at processEvents(), so the place of those calls
// decides what a check sees. Colours, regions and icon cache keys are compared where the log says
// nothing.
QStringList windowLines(const LogCapture& log) {
    QStringList lines;
    for (const auto& e : log.entries(QStringLiteral("window"))) lines << e.message;
    return lines;
}
}  // namespace

TEST(WindowAccessor, ConfiguresOnceWhenItHasAWindow) {
    int calls = 0;
    QWidget* seen = nullptr;
    // Created without a parent, so there is no window to hand over yet. Once it is parented below,
    // the window owns and deletes it.
    auto* accessor = new WindowAccessor([&](QWidget* w) {
        ++calls;
        seen = w;
    });
    QCoreApplication::processEvents();  // the first step finds no window
    EXPECT_EQ(calls, 0);
    // A step that finds no window does not use up the one configuration; a later step can still do
    // it.
    EXPECT_FALSE(accessor->isConfigured());

    QWidget window;
    accessor->setParent(&window);  // an update: scheduled again
    accessor->show();              // and again, before any step ran
    EXPECT_EQ(calls, 0);           // deferred
    QCoreApplication::processEvents();
    // A second round gives a doubly scheduled step its chance to run, so the count of 1 shows that
    // both requests ended in one call.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &window);
    window.show();
    QCoreApplication::processEvents();
    // Showing the window after it was configured must not call the function again.
    EXPECT_EQ(calls, 1);
}

TEST(WindowTransparency, DumpsTheTreeDepthFirstWithIndents) {
    QWidget content;
    content.setObjectName(QStringLiteral("content"));
    // The label sits inside the first child, so depth first it is logged before the second child.
    // Each level adds two spaces: none for content, two for its children, four for the label.
    auto* first = new QWidget(&content);
    new QLabel(QStringLiteral("x"), first);
    new QWidget(&content);
    LogCapture log;
    dumpViewTree(&content, 0, QStringLiteral("overlay"));
    const QStringList lines = windowLines(log);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[overlay] QWidget frame=")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[overlay]   QWidget frame=")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("[overlay]     QLabel frame=")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("[overlay]   QWidget frame=")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("layerBG=nil opaque=false hidden=false")));
    log.clear();
    // A null root is reported in one line with the given label and nothing is walked. The log was
    // cleared so that this line can be compared alone.
    dumpViewTree(nullptr, 0, QStringLiteral("TipPill"));
    EXPECT_EQ(windowLines(log), QStringList{QStringLiteral("[TipPill] contentView is nil")});
}

TEST(WindowTransparency, ClearsTheWindowAndHidesOnlyDirectEffectChildren) {
    QWidget window;
    // Raises the window above normal ones, which the "before" line is expected to report as
    // level=3.
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* effect = new CVVisualEffect(CVVisualEffect::Material::HudWindow);
    effect->setParent(&window);
    auto* holder = new QWidget(&window);
    // A grandchild of the window, below a plain widget: only direct children are hidden, so this
    // one has to stay.
    auto* nested = new CVVisualEffect(CVVisualEffect::Material::Popover, CVVisualEffect::Blending::WithinWindow, holder);
    LogCapture log;
    makeWindowTransparent(&window, true, QStringLiteral("overlay"));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.palette().color(QPalette::Window).alpha(), 0);
    // isHidden() tells whether the widget itself was hidden, so it works although the window was
    // never shown; isVisible() would be false for both effects.
    EXPECT_TRUE(effect->isHidden());
    EXPECT_FALSE(nested->isHidden());
    const QStringList lines = windowLines(log);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[overlay] before: class=QWidget opaque=")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("level=3")));
    EXPECT_EQ(lines.filter(QStringLiteral("hiding NSVisualEffectView material=13")).size(), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("[overlay] after: opaque=false bg=clear"));
    // One line names material 13 and one line in all speaks of hiding, so the nested effect was
    // not logged as hidden either.
    EXPECT_EQ(lines.filter(QStringLiteral("hiding")).size(), 1);
}

TEST(WindowTransparency, EffectWindowIsSwitchedAfterItsChildrenAreHidden) {
    // The window is itself an effect here. It starts with a material and a blending that differ
    // from the ones expected afterwards, so the checks below prove a switch.
    CVVisualEffect window(CVVisualEffect::Material::HudWindow, CVVisualEffect::Blending::WithinWindow);
    auto* child = new CVVisualEffect(CVVisualEffect::Material::Sidebar);
    child->setParent(&window);
    // Shown first because Qt hides a visible window when its flags change; the helper has to bring
    // it back.
    window.show();
    LogCapture log;
    makeWindowTransparent(&window, true, QStringLiteral("overlay"));
    EXPECT_TRUE(child->isHidden());
    EXPECT_TRUE(window.isVisible());  // stays up, re-shown after turning frameless
    EXPECT_EQ(window.material(), CVVisualEffect::Material::UnderWindowBackground);
    EXPECT_EQ(window.blending(), CVVisualEffect::Blending::BehindWindow);
    EXPECT_EQ(window.state(), CVVisualEffect::State::Inactive);
    const QStringList lines = windowLines(log);
    // indexOf() matches a regular expression against the whole line, hence the leading ".*" for
    // the label in brackets.
    const auto hide = lines.indexOf(QRegularExpression(QStringLiteral(".*hiding NSVisualEffectView material=7")));
    const auto sw = lines.indexOf(QRegularExpression(QStringLiteral(".*contentView itself is NSVisualEffectView material=13 \u2014 switching to clear material")));
    ASSERT_GE(hide, 0);
    // A missing switch line gives -1, which fails here too, because hide is known to be at least
    // 0.
    EXPECT_GT(sw, hide);
}

TEST(WindowTransparency, WithoutEffectHandlingOnlyTheWindowChanges) {
    QWidget window;
    auto* effect = new CVVisualEffect;
    effect->setParent(&window);
    LogCapture log;
    // With false the window still becomes translucent, but effect children are neither hidden nor
    // mentioned in the log.
    makeWindowTransparent(&window, false, QStringLiteral("TipPill"));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(effect->isHidden());
    EXPECT_EQ(windowLines(log).filter(QStringLiteral("NSVisualEffectView")).size(), 0);
}

TEST(Glass, FallsBackToTheBorderedStylesAndTheMaterialCard) {
    EXPECT_FALSE(glass::isGlassAvailable());
    EXPECT_TRUE(std::holds_alternative<CVBorderedProminentButtonStyle>(glass::glassProminentButtonStyle()));
    EXPECT_TRUE(std::holds_alternative<CVBorderedButtonStyle>(glass::glassButtonStyle()));

    // Capsule card: regular material inside, a 0.5 white hairline at 0.12 on the outline.
    SchemeScope scope(ColorScheme::Light);
    GlassCardBackground card(GlassCardBackground::Shape::Capsule);
    // At this size the ends are half circles of radius 18. Pixel (60, 18) is the middle of the
    // card, while (1, 1) lies about 24 from the centre of the left end, outside the outline.
    card.resize(120, 36);
    // Drawn over black, so a pixel the card leaves alone reads as exactly black.
    const QImage image = renderOver(&card, QColor(0, 0, 0));
    EXPECT_TRUE(near(image.pixelColor(60, 18), glass::regularMaterial(ColorScheme::Light, false)));
    EXPECT_TRUE(near(image.pixelColor(1, 1), QColor(0, 0, 0), 0));  // outside the capsule

    GlassActionContainer container(6);
    EXPECT_EQ(container.contentLayout()->spacing(), 6);
}

TEST(Glass, TranslucentCardKeepsTheWindowBelowFromShowingThrough) {
    // With a compositor but no blur, black text under a glass card must not
    // read through it: the card over black and over white stays nearly the same.
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        const QColor card = glass::regularMaterial(scheme, true);
        // An opaque card would pass the comparison below without showing anything, so translucency
        // is checked first.
        EXPECT_LT(card.alphaF(), 1.0);
        const QColor overBlack = over(card, Qt::black);
        const QColor overWhite = over(card, Qt::white);
        // Lightness runs from 0 to 255 and the two backgrounds are 255 apart. At most 12 may
        // remain, so the card has to cover about 95 percent.
        EXPECT_LE(std::abs(overWhite.lightness() - overBlack.lightness()), 12) << int(scheme);
    }
}

TEST(VisualEffect, OpaqueWithoutACompositor) {
    // The offscreen platform has no compositing manager: the opaque tint.
    QWidget window;
    // Translucency is asked for, so the refusal below comes from the platform and not from a
    // missing request.
    window.setAttribute(Qt::WA_TranslucentBackground);
    CVVisualEffect effect(CVVisualEffect::Material::UnderWindowBackground);
    effect.setParent(&window);
    EXPECT_FALSE(CVVisualEffect::canBeTranslucent(&effect));
    EXPECT_EQ(CVVisualEffect::materialColor(CVVisualEffect::Material::UnderWindowBackground, ColorScheme::Dark, false).alpha(), 255);
    // Same material and scheme as the line before; only the last argument differs, and it alone
    // decides whether the tint is opaque.
    EXPECT_LT(CVVisualEffect::materialColor(CVVisualEffect::Material::UnderWindowBackground, ColorScheme::Dark, true).alpha(), 255);
}

// The shape of a slab that moved is the one worked out before, moved: the
// same pixels as working it out anew, at every ratio; a resized or reshaped
// slab, or one moved by part of a device pixel, is worked out anew.
TEST(FloatingWindowShape, AMovedAreaCoversTheSamePixelsAsAFreshOne) {
    QWidget window;
    FloatingWindowTraits* traits = FloatingWindowTraits::attach(&window);
    const auto slab = [](qreal y, qreal height, qreal radius = 22) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, y, 640, height), radius, radius);
        return path;
    };
    struct Case {
        const char* name;
        QPainterPath area;
        qreal ratio;
    };
    // The order matters, since one traits object serves all cases and each is met with the shape
    // of the one before. From 300 to 261 is a whole-pixel move at ratio 1. From 201 to 179 is 44
    // device pixels at 2x and 33 at 1.5x, so both are whole moves there as well.
    const Case cases[] = {
        {"first", slab(300, 100), 1},       {"moved up", slab(261, 100), 1}, {"moved again", slab(155, 100), 1},
        {"grown", slab(150, 133), 1},       {"other radius", slab(150, 133, 12), 1},
        {"at 2x", slab(201, 100), 2},       {"moved at 2x", slab(179, 100), 2},
        {"half a pixel", slab(179.5, 100), 1}, {"at 1.5x", slab(201, 100), 1.5},
        {"moved at 1.5x", slab(179, 100), 1.5}, {"at the top", slab(0, 100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRegion fresh = FloatingWindowTraits::deviceRegion(c.area, c.ratio);
        // Two empty regions would be equal, so the fresh one must cover something for the
        // comparison to count.
        EXPECT_FALSE(fresh.isEmpty());
        EXPECT_EQ(traits->movedDeviceRegion(c.area, c.ratio), fresh);
    }
}

TEST(LogoMark, TheAppsIconIsDrawnOnlyOnceAWindowShows) {
    // The icon belongs to the whole application and may have been set earlier in the process, so
    // it is cleared first.
    QApplication::setWindowIcon(QIcon());
    CVLogoMark::setApplicationIconWithFirstWindow();
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    // A window the window manager never takes in (an XEmbed tray's icon) is no reason.
    QWidget trayLike(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayLike.show();
    EXPECT_TRUE(QApplication::windowIcon().isNull());

    QWidget window;
    window.show();
    // The window set no icon of its own, so it falls back to the application's; the equal cache
    // keys below confirm that.
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), QApplication::windowIcon().cacheKey());
    const QList<QSize> sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (const QSize size : {QSize(16, 16), QSize(256, 256)}) {
        // Ratio 1.0 makes the pixmap's pixels match the requested size; a high-density screen
        // could otherwise give a larger image.
        const QImage image = icon.pixmap(size, 1.0).toImage();
        ASSERT_EQ(image.size(), size);
        // The tile fills most of its square.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 200;
        // Pixels with alpha above 200 count, which leaves out soft edges. At 16 by 16 more than
        // 128 of the 256 must be that solid.
        EXPECT_GT(opaque, size.width() * size.height() / 2) << size.width();
    }
}

TEST(LogoMark, TheIconsDrawingsAreSharedWithinATurnAndThenLetGo) {
    const QIcon icon = CVLogoMark::applicationIcon();
    const qint64 first = icon.pixmap(QSize(256, 256), 1.0).cacheKey();
    // Windows asking together (the icon set on all of them) share one drawing.
    EXPECT_EQ(icon.pixmap(QSize(256, 256), 1.0).cacheKey(), first);
    // Once back in the event loop nothing is kept: the next window draws anew.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // A new key shows that a new pixmap was made, not that the picture looks different.
    EXPECT_NE(icon.pixmap(QSize(256, 256), 1.0).cacheKey(), first);
}
