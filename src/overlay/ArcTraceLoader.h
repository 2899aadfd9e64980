#pragma once

#include <QList>
#include <QPolygonF>
#include <QWidget>

#include "overlay/FrameTicker.h"

namespace corvane {

// A short bright arc that runs around the slab's outline while the first
// request is on its way. Its position is a pure function of the clock: one lap
// every 2.4 s. When it retires (morph 0 -> 1) the arc fades and a dot appears
// at the top-left corner.
class ArcTraceLoader : public QWidget {
    Q_OBJECT
public:
    static constexpr double lapSeconds = 2.4;
    static constexpr double arcLength = 0.28;

    struct Piece {
        double from;
        double to;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    ArcTraceLoader(double cornerRadius, double inset, QWidget* parent = nullptr);

    void setMorphProgress(double value);
    double morphProgress() const { return morph_; }

    // Lap position (0..1) at clock time `t` seconds.
    static double phaseAt(double t);
    // The fractions of the outline the arc covers at `phase`: one piece, or two
    // when it wraps past the start.
    static QList<Piece> pieces(double phase);
    // The arc's colour opacity and the dot's at a morph progress.
    static double arcOpacity(double morph) { return 0.7 * std::max(0.0, 1 - morph); }
    static double dotOpacity(double morph) { return 0.85 * morph; }

    // Draws one frame at clock time `t` into `size`.
    void paintFrame(QPainter& painter, const QSizeF& size, double t) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // The outline the arc runs along, flattened once per size: finding a point
    // on the curved path measures all of it, dozens of times a frame.
    struct Outline {
        QSizeF size;
        QPolygonF points;
        QList<double> lengths;  // from the start to each point
        QPointF at(double fraction) const;
    };
    const Outline& outlineFor(const QSizeF& size) const;

    double cornerRadius_;
    double inset_;
    double morph_ = 0;
    FrameTicker ticker_;
    mutable Outline outline_;
};

}  // namespace corvane
