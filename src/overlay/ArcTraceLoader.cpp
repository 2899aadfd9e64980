/*
 * Draws an arc that circles a rounded outline, and a dot that replaces it as the morph value
 * rises. While the widget is visible the ticker requests repaints, and each paint turns the clock
 * into a lap phase, the phase into outline fractions and those into points. No position is carried
 * from frame to frame, so late or dropped frames don't slow the lap. The flattened outline is
 * cached for the last size painted.
 */
#include "overlay/ArcTraceLoader.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/Scheduler.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

ArcTraceLoader::ArcTraceLoader(double cornerRadius, double inset, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), inset_(inset), ticker_([this] { update(); }, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
}

void ArcTraceLoader::setMorphProgress(double value) {
    if (morph_ == value) return;
    morph_ = value;
    update();
}

double ArcTraceLoader::phaseAt(double t) {
    double r = std::fmod(t, lapSeconds);
    // fmod keeps the sign of its first argument: t = -0.6 leaves -0.6, which becomes 1.8 and so
    // phase 0.75.
    if (r < 0) r += lapSeconds;
    return r / lapSeconds;
}

QList<ArcTraceLoader::Piece> ArcTraceLoader::pieces(double phase) {
    const double start = phase - arcLength;
    // The tail still lies before the start point: phase 0.1 gives start -0.18, hence the pieces
    // 0.82 to 1 and 0 to 0.1.
    if (start < 0) return {{start + 1, 1}, {0, phase}};
    return {{start, phase}};
}

QPointF ArcTraceLoader::Outline::at(double fraction) const {
    if (points.isEmpty()) return {};
    const double total = lengths.constLast();
    if (total <= 0) return points.constFirst();
    const double wanted = std::clamp(fraction, 0.0, 1.0) * total;
    // Finds the first point strictly beyond the wanted length. With lengths 0, 10, 30 and fraction
    // 0.5, wanted is 15, the index is 2, and the result lies a quarter of the way from point 1 to
    // point 2. Fraction 1 finds none and returns the last point.
    const auto next = std::upper_bound(lengths.cbegin(), lengths.cend(), wanted);
    if (next == lengths.cend()) return points.constLast();
    const auto i = qsizetype(next - lengths.cbegin());
    if (i == 0) return points.constFirst();
    const double span = lengths[i] - lengths[i - 1];
    const double along = span > 0 ? (wanted - lengths[i - 1]) / span : 0;
    return points[i - 1] + (points[i] - points[i - 1]) * along;
}

const ArcTraceLoader::Outline& ArcTraceLoader::outlineFor(const QSizeF& size) const {
    // Size alone is a sufficient key, as the radius and inset are set only in the constructor; a
    // setter for either would have to clear this cache.
    if (outline_.size == size && !outline_.points.isEmpty()) return outline_;
    const double radius = std::max(4.0, cornerRadius_ - inset_);
    const QRectF rect(inset_, inset_, size.width() - 2 * inset_, size.height() - 2 * inset_);
    const QList<QPolygonF> polygons = overlay_style::roundedRect(rect, radius).toSubpathPolygons();
    outline_ = Outline{size, polygons.isEmpty() ? QPolygonF() : polygons.constFirst(), {}};
    double length = 0;
    for (qsizetype i = 0; i < outline_.points.size(); ++i) {
        if (i > 0) length += QLineF(outline_.points[i - 1], outline_.points[i]).length();
        outline_.lengths.append(length);
    }
    return outline_;
}

void ArcTraceLoader::paintFrame(QPainter& painter, const QSizeF& size, double t) const {
    const double radius = std::max(4.0, cornerRadius_ - inset_);
    const Outline& outline = outlineFor(size);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor accent = overlay_style::accent();
    const QColor color = overlay_style::withAlpha(accent, arcOpacity(morph_));
    if (color.alphaF() > 0) {
        for (const Piece& piece : pieces(phaseAt(t))) {
            QPainterPath arc;
            // Sampling follows the piece's length: a whole arc of 0.28 gets 44 steps, and a sliver
            // just after the wrap still gets two.
            const int steps = std::max(2, int((piece.to - piece.from) * 160));
            for (int i = 0; i <= steps; ++i) {
                const double pct = std::clamp(piece.from + (piece.to - piece.from) * i / steps, 0.0, 1.0);
                const QPointF pt = outline.at(pct);
                if (i == 0) arc.moveTo(pt);
                else arc.lineTo(pt);
            }
            // The wide glow goes down first, so the thin core stays on top of it.
            QPen glow(overlay_style::withAlpha(color, 0.35), 5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            glow.setMiterLimit(10);
            painter.strokePath(arc, glow);
            QPen core(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            core.setMiterLimit(10);
            painter.strokePath(arc, core);
        }
    }
    if (morph_ > 0) {
        // One radius in from both inset edges, the centre of the top-left corner's curve.
        const QPointF centre(inset_ + radius, inset_ + radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay_style::withAlpha(accent, dotOpacity(morph_)));
        painter.drawEllipse(centre, 3, 3);
    }
}

void ArcTraceLoader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFrame(p, size(), Scheduler::current().wallTime());
}

// Ticking is tied to visibility, so a hidden loader schedules no frames.
void ArcTraceLoader::showEvent(QShowEvent*) { ticker_.start(); }
void ArcTraceLoader::hideEvent(QHideEvent*) { ticker_.stop(); }

}  // namespace corvane
