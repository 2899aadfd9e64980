#pragma once

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Scheduler.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/ResizeHandleOverlay.h"

namespace corvane::test {

// The desktop as the overlay sees it, recording what the overlay asks of it.
class RecordingDesktop : public OverlayDesktop {
public:
    quint64 active = 0;
    std::vector<quint64> handedBack;
    int activations = 0;
    QRegion lastInputRegion;

    quint64 activeWindow() const override { return active; }
    void activate(QWidget* window) override {
        ++activations;
        OverlayDesktop::activate(window);
    }
    void activateWindow(quint64 id) override { handedBack.push_back(id); }
    void setInputRegion(QWidget*, const QRegion& region) override { lastInputRegion = region; }
};

// What the coordinator's five callbacks saw.
struct CallbackLog {
    std::vector<QString> accepted;
    int cancelled = 0;
    int improveRequested = 0;
    int improveSubmitted = 0;
    int retried = 0;
    int total() const { return int(accepted.size()) + cancelled + improveRequested + improveSubmitted + retried; }
};

// A controller on a driven clock with recording callbacks.
class OverlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        OverlayDesktop::install(&desktop);
        OverlayDesktop::setReduceMotionOverride(false);
        OverlayChime::instance().setOutputEnabled(false);
        QCursor::setPos(800, 500);
        controller = std::make_unique<OverlayWindowController>();
    }
    void TearDown() override {
        controller.reset();
        OverlayDesktop::install(nullptr);
        OverlayDesktop::setReduceMotionOverride(std::nullopt);
    }

    // Shows a new overlay; `hideOnEnd` makes accept and cancel hide it as the coordinator does.
    OverlayViewModel* show(const QString& input = QStringLiteral("make this better"), bool hideOnEnd = true) {
        auto* model = new OverlayViewModel(input);
        controller->showOverlay(
            model,
            [this, hideOnEnd](const QString& t) {
                log.accepted.push_back(t);
                if (hideOnEnd) controller->hideOverlay();
            },
            [this, hideOnEnd] {
                ++log.cancelled;
                if (hideOnEnd) controller->hideOverlay();
            },
            [this] { ++log.improveRequested; }, [this] { ++log.improveSubmitted; }, [this] { ++log.retried; });
        settle();
        return model;
    }
    OverlayView* view() const { return controller->hostingView(); }

    // Lets queued events run and every animation finish.
    void settle(double seconds = 1.5) {
        QApplication::processEvents();
        clock.scheduler.advance(seconds);
        QApplication::processEvents();
    }

    // Sends a key press to `target` (it travels up to the panel when not
    // taken); true when some handler took it.
    static bool press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }

    ScopedManualScheduler clock;
    RecordingDesktop desktop;
    CallbackLog log;
    std::unique_ptr<OverlayWindowController> controller;
};

inline ImprovementResult sampleResult(QString prompt = QStringLiteral("Write a concise haiku about autumn leaves."),
                                      std::optional<Explanation> explanation = std::nullopt) {
    return ImprovementResult{QStringLiteral("Writing.Poem"), std::move(prompt), 0.92, true, std::move(explanation)};
}

}  // namespace corvane::test
