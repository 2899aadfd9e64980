#pragma once

#include <QObject>

#include <functional>

#include "core/Scheduler.h"

namespace corvane {

// Calls `onFrame` once per display frame (60 per second) while running. Frames
// come from the Scheduler, so tests move the clock by hand.
class FrameTicker : public QObject {
    Q_OBJECT
public:
    static constexpr double frameInterval = 1.0 / 60.0;

    explicit FrameTicker(std::function<void()> onFrame, QObject* parent = nullptr);
    ~FrameTicker() override;

    void start();
    void stop();
    bool isRunning() const { return timer_ != 0; }

private:
    void scheduleNext();

    std::function<void()> onFrame_;
    Scheduler::TimerId timer_ = 0;
    Scheduler* scheduler_ = nullptr;
};

}  // namespace corvane
