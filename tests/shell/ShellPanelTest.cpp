// Every page of the signed-in shell sits on the one rounded page panel: its
// fill shows behind the page and its top corners stay round.
#include <QTest>

#include "EventWaits.h"
#include "ShellTestSupport.h"
#include "design/Appearance.h"
#include "shell/MainShellView.h"
#include "shell/ShellPageFactories.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {
class ShellPanelTest : public test::ShellTest {};

struct Probe {
    QColor corner;  // just inside the panel's top-left corner, outside its curve
    QColor fill;    // inside the panel, left of the page's content
};

// The page laid out and done moving in.
bool shown(MainShellView& shell) {
    return test::waitUntil([&] { return test::animationsSettled(&shell); }) && test::roundTrip();
}

Probe probe(MainShellView& shell) {
    QWidget* panel = shell.currentPage()->parentWidget();
    const QRect r(panel->mapTo(&shell, QPoint()), panel->size());
    const QImage image = shell.grab().toImage();
    return {image.pixelColor(r.topLeft() + QPoint(1, 1)), image.pixelColor(r.left() + 6, r.bottom() - 6)};
}
}  // namespace

TEST_F(ShellPanelTest, EveryPageShowsThePanelFillAndRoundCorners) {
    startWithoutSession();
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        Appearance::instance().setForcedScheme(scheme);
        MainShellView shell(*history, {*auth, *account, *memories, {}}, shellPages());
        shell.resize(1100, 720);
        shell.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
        ASSERT_TRUE(shown(shell));
        const Probe home = probe(shell);
        // The home page is known to show the panel: its corner is not its fill.
        ASSERT_NE(home.corner, home.fill);
        for (MainSection section : {MainSection::history, MainSection::insights, MainSection::promptEngineering,
                                    MainSection::memories}) {
            shell.select(section);
            ASSERT_TRUE(shown(shell));
            const Probe page = probe(shell);
            EXPECT_EQ(page.corner, home.corner) << int(section);
            EXPECT_EQ(page.fill, home.fill) << int(section);
        }
    }
    Appearance::instance().setForcedScheme(std::nullopt);
}
