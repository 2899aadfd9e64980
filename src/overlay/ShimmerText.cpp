#include "overlay/ShimmerText.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "core/Scheduler.h"
#include "design/AccessibleRoles.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

ShimmerText::ShimmerText(QString text, QFont font, int maxLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), maxLines_(maxLines), ticker_([this] { update(); }, this) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    accessibility::setRole(this, QAccessible::StaticText);
}

double ShimmerText::bandPosition(double t) {
    double r = std::fmod(t, sweepSeconds);
    if (r < 0) r += sweepSeconds;
    return r / sweepSeconds * 1.5 - 0.25;
}

QGradientStops ShimmerText::stops(double p, const QColor& secondary, const QColor& primary) {
    auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return {{0, secondary}, {c(p - 0.18), secondary}, {c(p), primary}, {c(p + 0.18), secondary}, {1, secondary}};
}

QString ShimmerText::elided(int width) const {
    // Lays the text out in at most maxLines lines; the last one ends in "…" when cut.
    QTextLayout layout(text_, font());
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    for (int i = 0; i < maxLines_; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines << text_.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text_.size() && !lines.isEmpty()) {
        const QFontMetricsF fm(font());
        lines.last() = fm.elidedText(lines.last() + text_.mid(consumed), Qt::ElideRight, width);
    }
    return lines.join(QLatin1Char('\n'));
}

int ShimmerText::heightForWidth(int width) const {
    const QFontMetricsF fm(font());
    const QString shown = elided(std::max(1, width));
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    return int(std::ceil(lines * fm.lineSpacing()));
}

QSize ShimmerText::sizeHint() const { return QSize(200, heightForWidth(200)); }

void ShimmerText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    const QColor secondary = overlay_style::secondary(), primary = overlay_style::primary();
    const QGradientStops band = stops(bandPosition(Scheduler::current().wallTime()), secondary, primary);
    const double w = width();
    const double rise = band[1].first * w, peak = band[2].first * w, fall = band[3].first * w;
    // The painter keeps every set of gradient stops it is handed (up to 60
    // colour tables of 12 KB, for the life of the process), and the band's
    // stops differ in each frame. Drawn instead as its two ramps, each with
    // the same two stops moved into place and clipped to its side of the
    // peak: the same colours, and two tables in all.
    // A ramp of no width leaves its whole side outside the band.
    auto ramp = [&secondary](double from, double to, const QColor& start, const QColor& end) {
        if (to - from < 1e-3) return QBrush(secondary);
        QLinearGradient gradient(from, 0, to, 0);
        gradient.setStops({{0, start}, {1, end}});
        return QBrush(gradient);
    };
    const QString shown = elided(width());
    const int split = int(std::lround(peak));
    const QRect sides[] = {QRect(0, 0, split, height()), QRect(split, 0, width() - split, height())};
    const QBrush brushes[] = {ramp(rise, peak, secondary, primary), ramp(peak, fall, primary, secondary)};
    for (int i = 0; i < 2; ++i) {
        if (sides[i].isEmpty()) continue;
        p.setClipRect(sides[i]);
        p.setPen(QPen(brushes[i], 1));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    }
}

void ShimmerText::showEvent(QShowEvent*) { ticker_.start(); }
void ShimmerText::hideEvent(QHideEvent*) { ticker_.stop(); }

}  // namespace corvane
