/*
 * Paints a tinted symbol whose opacity can pulse. While the ticker runs, each tick computes the
 * opacity from the time since the pulse began and asks for a repaint, so late or missed ticks do
 * not change the rhythm.
 */
#include "overlay/StageIconView.h"

#include <QPainter>

#include <cmath>
#include <numbers>

#include "core/Scheduler.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

StageIconView::StageIconView(overlay_text::StageIcon icon, bool pulses, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), ticker_([this] {
          opacity_ = pulseOpacity(Scheduler::current().now() - start_);
          update();
      }, this) {
    setFixedSize(24, 24);
    setPulsing(pulses);
}

void StageIconView::setPulsing(bool pulses) {
    // A repeated call leaves a running pulse in phase instead of restarting it.
    if (pulses == isPulsing()) return;
    if (pulses) {
        start_ = Scheduler::current().now();
        ticker_.start();
    } else {
        ticker_.stop();
        // The pulse may stop at any point, so full opacity is restored by hand.
        opacity_ = 1;
        update();
    }
}

double StageIconView::pulseOpacity(double t) {
    // At 0.3 s the cosine is 0 and the wave 0.5, giving opacity 0.675; at 0.6 s the wave is 0,
    // giving 0.35.
    const double wave = (1 + std::cos(2 * std::numbers::pi * t / pulsePeriod)) / 2;  // 1 .. 0 .. 1
    return pulseLowest + (1 - pulseLowest) * wave;
}

void StageIconView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    using overlay_text::IconTint;
    const QColor tint = icon_.tint == IconTint::green    ? overlay_style::green()
                        : icon_.tint == IconTint::orange ? overlay_style::orange()
                                                         : overlay_style::accent();
    // Drawn as the header's 18-point semibold symbol.
    overlay_style::paintSymbol(p, QRectF(rect()).adjusted(1, 1, -1, -1), icon_.symbol, tint, overlay_style::Weight::Semibold);
}

}  // namespace corvane
