/*
 * Turns elapsed scheduler time into a value between two ends. start() replaces whatever was
 * running, and the ticker then calls step(), which works from the time since the start, so a late
 * frame skips ahead without slowing the animation.
 */
#include "overlay/OverlayAnimation.h"

#include <cmath>
#include <numbers>

namespace corvane {

OverlayAnimation::OverlayAnimation(QObject* parent) : QObject(parent), ticker_([this] { step(); }, this) {}

double OverlayAnimation::progress(const Curve& curve, double t) {
    if (t <= 0) return 0;
    if (curve.type == Curve::Type::easeOut) {
        if (t >= curve.response) return 1;
        const double x = t / curve.response;
        // Cubic ease-out: half the time covers 1 - 0.125 = 0.875 of the way.
        return 1 - (1 - x) * (1 - x) * (1 - x);
    }
    const double w = 2 * std::numbers::pi / curve.response;
    const double z = curve.damping;
    // Damping above 1 is treated as exactly 1, which also keeps the square root below from going
    // negative.
    if (z >= 1) return 1 - std::exp(-w * t) * (1 + w * t);
    const double wd = w * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
}

double OverlayAnimation::duration(const Curve& curve) {
    if (curve.type == Curve::Type::easeOut) return curve.response;
    const double w = 2 * std::numbers::pi / curve.response;
    // Until the remaining motion is below a thousandth of the distance.
    return curve.damping >= 1 ? 9.3 / w : 6.9 / (curve.damping * w);
}

void OverlayAnimation::start(double from, double to, Curve curve, std::function<void(double)> onValue,
                             std::function<void()> onFinished, double lead) {
    ticker_.stop();
    from_ = from;
    to_ = to;
    curve_ = curve;
    onValue_ = std::move(onValue);
    onFinished_ = std::move(onFinished);
    start_ = Scheduler::current().now() - lead;
    ticker_.start();
    // Runs after the ticker has started, because a lead that covers the whole curve makes this
    // step stop it.
    if (lead > 0) step();
}

// Leaves the value where the last step put it and doesn't call onFinished.
void OverlayAnimation::stop() { ticker_.stop(); }

void OverlayAnimation::step() {
    const double t = Scheduler::current().now() - start_;
    const bool done = t >= duration(curve_);
    const double value = done ? to_ : from_ + (to_ - from_) * progress(curve_, t);
    if (done) ticker_.stop();
    if (onValue_) onValue_(value);
    if (done && onFinished_) {
        // Moved out before the call, so the callback can start a new animation without its own
        // onFinished being overwritten.
        auto finished = std::move(onFinished_);
        onFinished_ = nullptr;
        finished();
    }
}

}  // namespace corvane
