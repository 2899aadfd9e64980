#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "platform/AccessibilityElement.h"

namespace corvane {

class OverlayWindowController;

// A focused element in another application is the sign that a press may
// follow. Once the focus has settled there, this readies what the first
// press would otherwise wait for: for a field the user can type in, what
// reads of its application need and the labels around it (which the
// accessibility library then keeps); and, once, the panel's faces, styles
// and glyphs. An idle app with nothing focused elsewhere loads none of it.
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

private:
    void run();

    OverlayWindowController& overlay_;
    std::function<bool()> busy_;
    std::function<void()> readyOnce_;
    bool started_ = false;
    QTimer settle_;
    platform::AccessibilityElement lastReadied_;
};

}  // namespace corvane
