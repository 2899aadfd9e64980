// The shell's popovers on a real X display, keys pressed with XTest: Escape
// typed in another window (the overlay) is that window's, even while a
// popover of the main window is open.
#include <QApplication>
#include <QProcess>
#include <QTest>

#include "OverlayOnDesktop.h"
#include "ShellTestSupport.h"
#include "shell/MainShellView.h"
#include "shell/widgets/ShellPopover.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayWindowController.h"
#include "platform/Workspace.h"

using namespace corvane;

namespace {

// Escape as a person presses it: tapped, or held for a moment.
void pressEscape(bool held) {
    if (held)
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("Escape"), QStringLiteral("sleep"),
                                                      QStringLiteral("0.15"), QStringLiteral("keyup"), QStringLiteral("Escape")});
    else
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
}

class PopoverKeysTest : public test::ShellTest {};

TEST_F(PopoverKeysTest, EscapeInTheOverlayCancelsItAndLeavesTheOpenPopover) {
    OverlayChime::instance().setOutputEnabled(false);
    startWithoutSession();
    MainShellView shell(*history, {*auth, *account, *memories, {}});
    shell.resize(1000, 700);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));

    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "tapped");
        for (auto toggle : {&MainShellView::toggleBellMenu, &MainShellView::toggleAccountMenu}) {
            (shell.*toggle)();
            ShellPopover* popover = shell.showBellMenu() ? shell.bellPopover() : shell.accountPopover();
            ASSERT_TRUE(popover->isVisible());

            OverlayWindowController controller;
            int cancels = 0;
            ASSERT_TRUE(test::showOverlayWithKeyboard(controller, cancels));

            pressEscape(held);
            EXPECT_TRUE(test::waitUntil([&] { return cancels == 1; })) << "Escape did not reach the overlay";
            EXPECT_TRUE(popover->isVisible()) << "the main window's popover took the overlay's key";
            EXPECT_TRUE(shell.showBellMenu() || shell.showAccountMenu());

            // In its own window Escape closes it.
            platform::Workspace::activate(quint32(shell.winId()));
            ASSERT_TRUE(test::waitUntil([&] { return shell.isActiveWindow(); }));
            pressEscape(held);
            EXPECT_TRUE(test::waitUntil([&] { return !popover->isVisible(); }));
            EXPECT_FALSE(shell.showBellMenu());
            EXPECT_FALSE(shell.showAccountMenu());
        }
    }
}

}  // namespace
