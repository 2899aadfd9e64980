// Windows fit the screen they open on, whatever its size and scale: the size
// asked for where there is room, the minimum yielding before the screen's
// edge does, and the title bar never above or left of the free area.
#include <gtest/gtest.h>

#include "design/ScreenFit.h"

using namespace corvane;

namespace {

struct Case {
    const char* name;
    QSize wanted, minimum;
    QRect available;
    QMargins decoration;
    QRect frame;
    QRect expectedFrame;
    QSize expectedMinimum;
};

// The main window (1100 x 720, at least 940 x 640) with a 32 px title bar.
const QMargins bar(4, 32, 4, 4);

const Case cases[] = {
    {"roomy screen: as asked, centred", {1100, 720}, {940, 640}, {0, 0, 1920, 1080}, bar, {}, {410, 180, 1100, 720}, {940, 640}},
    // 1600 x 1000 at 2x is 800 x 500 for the app, a panel of 24 taking the bottom.
    {"2x on 1600x1000: shrunk below its minimum", {1100, 720}, {940, 640}, {0, 0, 800, 476}, bar, {}, {4, 32, 792, 440}, {792, 440}},
    {"a panel at the top: below it", {1100, 720}, {940, 640}, {0, 30, 1366, 738}, bar, {}, {133, 62, 1100, 702}, {940, 640}},
    {"a stored frame off screen comes back inside", {1000, 700}, {940, 640}, {0, 0, 1600, 1000}, bar, {-298, -176, 1000, 700}, {4, 32, 1000, 700}, {940, 640}},
    {"a stored frame past the right edge", {1000, 700}, {940, 640}, {0, 0, 1600, 1000}, bar, {900, 400, 1000, 700}, {596, 296, 1000, 700}, {940, 640}},
    {"a second screen to the right", {1100, 720}, {940, 640}, {1920, 0, 1280, 1024}, bar, {}, {2010, 152, 1100, 720}, {940, 640}},
    {"frameless: no room kept for a title", {472, 372}, {472, 372}, {0, 0, 400, 300}, {}, {}, {0, 0, 400, 300}, {400, 300}},
};

TEST(ScreenFit, EveryWindowFitsItsScreen) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const screen_fit::Fit fit = screen_fit::fit(c.wanted, c.minimum, c.available, c.decoration, c.frame);
        EXPECT_EQ(fit.frame, c.expectedFrame);
        EXPECT_EQ(fit.minimum, c.expectedMinimum);
        // The decorated window lies inside the free area.
        EXPECT_TRUE(c.available.contains(fit.frame.marginsAdded(c.decoration)));
    }
}

}  // namespace
