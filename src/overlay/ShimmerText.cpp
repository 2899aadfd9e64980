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
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setStops(stops(bandPosition(Scheduler::current().wallTime()), overlay_style::secondary(), overlay_style::primary()));
    p.setPen(QPen(QBrush(gradient), 1));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, elided(width()));
}

void ShimmerText::showEvent(QShowEvent*) { ticker_.start(); }
void ShimmerText::hideEvent(QHideEvent*) { ticker_.stop(); }

}  // namespace corvane
