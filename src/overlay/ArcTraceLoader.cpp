#include "overlay/ArcTraceLoader.h"

#include <QPainter>
#include <QPainterPath>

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
    if (r < 0) r += lapSeconds;
    return r / lapSeconds;
}

QList<ArcTraceLoader::Piece> ArcTraceLoader::pieces(double phase) {
    const double start = phase - arcLength;
    if (start < 0) return {{start + 1, 1}, {0, phase}};
    return {{start, phase}};
}

void ArcTraceLoader::paintFrame(QPainter& painter, const QSizeF& size, double t) const {
    const double radius = std::max(4.0, cornerRadius_ - inset_);
    const QRectF rect(inset_, inset_, size.width() - 2 * inset_, size.height() - 2 * inset_);
    const QPainterPath outline = overlay_style::roundedRect(rect, radius);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor accent = overlay_style::accent();
    const QColor color = overlay_style::withAlpha(accent, arcOpacity(morph_));
    if (color.alphaF() > 0) {
        for (const Piece& piece : pieces(phaseAt(t))) {
            QPainterPath arc;
            const int steps = std::max(2, int((piece.to - piece.from) * 160));
            for (int i = 0; i <= steps; ++i) {
                const double pct = std::clamp(piece.from + (piece.to - piece.from) * i / steps, 0.0, 1.0);
                const QPointF pt = outline.pointAtPercent(pct);
                if (i == 0) arc.moveTo(pt);
                else arc.lineTo(pt);
            }
            QPen glow(overlay_style::withAlpha(color, 0.35), 5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            glow.setMiterLimit(10);
            painter.strokePath(arc, glow);
            QPen core(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
            core.setMiterLimit(10);
            painter.strokePath(arc, core);
        }
    }
    if (morph_ > 0) {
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

void ArcTraceLoader::showEvent(QShowEvent*) { ticker_.start(); }
void ArcTraceLoader::hideEvent(QHideEvent*) { ticker_.stop(); }

}  // namespace corvane
