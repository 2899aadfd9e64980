/*
 * Chains one-shot Scheduler timers into a run of frames that lasts until stop() or destruction.
 */
#include "overlay/FrameTicker.h"

namespace corvane {

FrameTicker::FrameTicker(std::function<void()> onFrame, QObject* parent) : QObject(parent), onFrame_(std::move(onFrame)) {}

FrameTicker::~FrameTicker() { stop(); }

void FrameTicker::start() {
    if (timer_) return;
    scheduleNext();
}

void FrameTicker::stop() {
    if (!timer_) return;
    if (scheduler_ == &Scheduler::current()) scheduler_->cancel(timer_);
    timer_ = 0;
}

void FrameTicker::scheduleNext() {
    scheduler_ = &Scheduler::current();
    timer_ = scheduler_->schedule(frameInterval, this, [this] {
        timer_ = 0;
        // Booked before the callback runs, so a stop() made inside onFrame_ finds this timer and
        // cancels it.
        scheduleNext();
        if (onFrame_) onFrame_();
    });
}

}  // namespace corvane
