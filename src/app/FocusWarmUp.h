#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "platform/AccessibilityElement.h"

namespace corvane {

class OverlayWindowController;

// Readies what the first press would otherwise wait for: for a field the
// user can type in, what reads of its application need and the labels around
// it (which the accessibility library then keeps); and, once, the panel's
// faces, styles and glyphs. Done once the launch is over, for the field in
// front then, and again for each field the focus settles on in another
// application, the sign that a press may follow.
class FocusWarmUp : public QObject {
    Q_OBJECT
public:
    // How long the focus must stay on one element first (ms).
    static constexpr int settleMs = 120;

    // `busy` tells when a capture is under way: nothing is readied then.
    // `readyOnce` runs with the panel's first drawing.
    FocusWarmUp(OverlayWindowController& overlay, std::function<bool()> busy, std::function<void()> readyOnce = {},
                QObject* parent = nullptr);

    // Follows the focus tracker's reports from now on (once).
    void start();
    // Readies the answer cache, the field focused in the application in
    // front when there is one, and the panel, one step per turn of the event
    // loop (once): the first press after a launch may come with nothing
    // focused since. A capture under way ends it.
    void readyAtLaunch();

private:
    void run();
    // False when `element` is not a field of another application, or was readied last.
    bool readyElement(const platform::AccessibilityElement& element);
    void readyPanel();
    // Runs `readyOnce` the first time only.
    void readyOnce();
    void nextLaunchStep();

    enum class LaunchStep { notStarted, answerCache, fieldInFront, panel, done };

    OverlayWindowController& overlay_;
    std::function<bool()> busy_;
    std::function<void()> readyOnce_;
    bool started_ = false;
    bool readiedOnce_ = false;
    LaunchStep launchStep_ = LaunchStep::notStarted;
    QTimer settle_;
    platform::AccessibilityElement lastReadied_;
};

}  // namespace corvane
