#pragma once

// The overlay on the shared X display, for tests that press keys at it.

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayViewModel.h"
#include "overlay/OverlayWindowController.h"
#include "platform/Workspace.h"

namespace corvane::test {

// The window the desktop has in front, 0 when none.
inline quint32 frontmostWindow() {
    const auto app = platform::Workspace::frontmostApplication();
    return app ? app->window : 0;
}

// Shows an overlay that counts each cancel in `cancels` and hides, then waits
// until its panel is in front and has the keyboard.
inline ::testing::AssertionResult showOverlayWithKeyboard(OverlayWindowController& controller, int& cancels) {
    controller.showOverlay(
        new OverlayViewModel(QStringLiteral("text")), [](const QString&) {},
        [&controller, &cancels] {
            ++cancels;
            controller.hideOverlay();
        },
        [] {}, [] {}, [] {});
    const auto panel = quint32(controller.panel()->winId());
    if (waitUntil([&] { return frontmostWindow() == panel && controller.panel()->isActiveWindow(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the overlay's panel did not get the keyboard";
}

}  // namespace corvane::test
