#pragma once

#include <QObject>

#include <functional>

#include "overlay/FrameTicker.h"

namespace corvane {

// One animated value, stepped once per frame from the Scheduler's clock. The
// curves are the slab's: springs given by response and damping fraction, and a
// plain ease-out of a given duration.
class OverlayAnimation : public QObject {
    Q_OBJECT
public:
    struct Curve {
        enum class Type { spring, easeOut } type = Type::spring;
        double response = 0.25;  // spring: seconds; ease-out: duration
        double damping = 1.0;

        static Curve spring(double response, double damping) { return {Type::spring, response, damping}; }
        static Curve easeOut(double duration) { return {Type::easeOut, duration, 1.0}; }
    };

    explicit OverlayAnimation(QObject* parent = nullptr);

    // Animates from `from` to `to`; `onValue` gets every step, the last one `to`.
    // With a `lead`, the curve starts that many seconds in and its first value
    // is handed out at once, before the first frame is drawn.
    void start(double from, double to, Curve curve, std::function<void(double)> onValue,
               std::function<void()> onFinished = {}, double lead = 0);
    void stop();
    bool isRunning() const { return ticker_.isRunning(); }

    // Progress 0..1 (a spring may overshoot) at `t` seconds.
    static double progress(const Curve& curve, double t);
    // When the curve has settled.
    static double duration(const Curve& curve);

private:
    void step();

    FrameTicker ticker_;
    Curve curve_;
    double from_ = 0, to_ = 0, start_ = 0;
    std::function<void(double)> onValue_;
    std::function<void()> onFinished_;
};

}  // namespace corvane
