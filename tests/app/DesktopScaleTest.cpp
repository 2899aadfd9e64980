// The desktop's scale reaches Qt: Xft.dpi Qt reads itself; GDK_SCALE, which
// only GTK reads, is handed on as far as Xft.dpi does not already give it;
// the user's own QT_SCALE_FACTOR is never overridden.
#include <gtest/gtest.h>

#include "app/DesktopScale.h"

using namespace corvane;

namespace {

TEST(DesktopScale, GtkScaleIsHandedToQtAsFarAsXftDpiDoesNotGiveIt) {
    struct Case {
        const char* name;
        QByteArray resources, gdkScale;
        bool qtScaleSet;
        std::optional<double> expected;
    };
    const QByteArray at96 = "Xft.antialias:\t1\nXft.dpi:\t96\nXft.hinting:\t1\n";
    const QByteArray at192 = "Xcursor.size:\t48\nXft.dpi:\t192\n";
    const Case cases[] = {
        {"GDK_SCALE=2 at 96 dpi: Qt doubles", at96, "2", false, 2.0},
        {"GDK_SCALE=2, no Xft.dpi at all", "", "2", false, 2.0},
        {"GNOME at 2x: Xft.dpi 192 already gives it", at192, "2", false, std::nullopt},
        {"GDK_SCALE=3 over Xft.dpi 144: the rest", "Xft.dpi: 144\n", "3", false, 2.0},
        {"GDK_SCALE=1: nothing", at96, "1", false, std::nullopt},
        {"unset: nothing", at96, "", false, std::nullopt},
        {"not a number: nothing", at96, "two", false, std::nullopt},
        {"QT_SCALE_FACTOR set by the user wins", at96, "2", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop_scale::extraQtScale(c.resources, c.gdkScale, c.qtScaleSet), c.expected);
    }
    EXPECT_DOUBLE_EQ(desktop_scale::xftScale(at192), 2.0);
    EXPECT_DOUBLE_EQ(desktop_scale::xftScale("Xft.dpiX: 300\n"), 1.0);
}

}  // namespace
