#pragma once

#include <QGradientStops>
#include <QWidget>

#include "overlay/FrameTicker.h"

namespace corvane {

// The loading subtitle with a bright band sweeping across it every 1.9 s, at
// most `maxLines` lines. The band's place is a pure function of the clock.
class ShimmerText : public QWidget {
    Q_OBJECT
public:
    static constexpr double sweepSeconds = 1.9;

    ShimmerText(QString text, QFont font, int maxLines, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The band's centre (-0.25 .. 1.25 of the width) at clock time `t`.
    static double bandPosition(double t);
    // The gradient stops at band position `p`, locations clamped to 0..1.
    static QGradientStops stops(double p, const QColor& secondary, const QColor& primary);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QString elided(int width) const;

    QString text_;
    int maxLines_;
    FrameTicker ticker_;
};

}  // namespace corvane
