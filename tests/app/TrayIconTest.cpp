/*
 * Checks three static CorvaneApp helpers: one tells dark from light in a picture of the panel, one
 * does so from the desktop's name, and one draws the brand mark in a given tint. The first two
 * answer with an optional, so "cannot tell" is a result apart from light.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/CorvaneApp.h"

using namespace corvane;

namespace {

// A 22 x 22 piece of panel with a thin mark of the other colour on it.
QImage panel(QColor fill, QColor mark) {
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(fill);
    QPainter p(&image);
    // The ring is about 44 pixels round and 2 wide, some 88 of the 484 pixels, so the fill stays
    // by far the commonest colour.
    p.setPen(QPen(mark, 2));
    p.drawEllipse(QRect(4, 4, 14, 14));
    return image;
}

TEST(TrayIconTest, ThePanelsLightnessIsReadBehindTheMark) {
    const struct {
        const char* name;
        QImage area;
        std::optional<bool> dark;
    } cases[] = {
        {"dark panel, light mark", panel(QColor(0x20, 0x22, 0x26), Qt::white), true},
        {"light panel, dark mark", panel(QColor(0xee, 0xee, 0xec), Qt::black), false},
        {"mid-grey dark panel", panel(QColor(0x5a, 0x5a, 0x5a), Qt::white), true},
        {"nothing to look at", QImage(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CorvaneApp::panelLooksDark(c.area), c.dark);
    }
}

TEST(TrayIconTest, GnomesTopBarIsDarkInEveryScheme) {
    const struct {
        const char* desktop;
        std::optional<bool> dark;
    } cases[] = {
        {"GNOME", true},
        {"ubuntu:GNOME", true},
        {"gnome", true},
        {"GNOME-Flashback:GNOME", std::nullopt},
        {"KDE", std::nullopt},
        {"XFCE", std::nullopt},
        {"GNOME-Classic:GNOME", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        // A GNOME entry in the colon-separated list is not enough: the Flashback and Classic lists
        // hold one too and must still give no answer.
        EXPECT_EQ(CorvaneApp::desktopPanelIsDark(QString::fromLatin1(c.desktop)), c.dark);
    }
}

TEST(TrayIconTest, TheMarkIsDrawnInTheColourItIsGiven) {
    for (const QColor tint : {QColor(0xf2, 0xf2, 0xf2), QColor(0x1d, 0x1d, 0x1f)}) {
        const QImage image = CorvaneApp::brandMarkImage(tint).pixmap(QSize(21, 21)).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Faint edge pixels are skipped, since the lower the alpha, the more colour
                // premultiplying loses.
                if (pixel.alpha() < 200) continue;
                ++painted;
                // Edge pixels round through premultiplied alpha.
                EXPECT_NEAR(pixel.red(), tint.red(), 2);
                EXPECT_NEAR(pixel.green(), tint.green(), 2);
                EXPECT_NEAR(pixel.blue(), tint.blue(), 2);
            }
        // Without this count an empty or fully transparent image would pass, as no pixel would
        // reach the colour checks.
        EXPECT_GT(painted, 20) << "the mark is there";
    }
}

}  // namespace
