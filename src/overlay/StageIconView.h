#pragma once

#include <QWidget>

#include "overlay/FrameTicker.h"
#include "overlay/OverlayStageText.h"

namespace corvane {

// The symbol at the start of the slab's header, tinted for its stage. While a
// request is on its way it pulses: its opacity breathes from 1 down to 0.35
// and back once every 1.2 s, on the Scheduler's clock.
class StageIconView : public QWidget {
    Q_OBJECT
public:
    static constexpr double pulsePeriod = 1.2;
    static constexpr double pulseLowest = 0.35;

    StageIconView(overlay_text::StageIcon icon, bool pulses, QWidget* parent = nullptr);

    const QString& symbol() const { return icon_.symbol; }
    bool isPulsing() const { return ticker_.isRunning(); }
    // Starts the pulse from full opacity, or stops it at full opacity.
    void setPulsing(bool pulses);
    // The opacity the icon is drawn with now.
    double currentOpacity() const { return opacity_; }

    // The pulse's opacity `t` seconds after it started (1 at the start).
    static double pulseOpacity(double t);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    overlay_text::StageIcon icon_;
    FrameTicker ticker_;
    double start_ = 0;
    double opacity_ = 1;
};

}  // namespace corvane
