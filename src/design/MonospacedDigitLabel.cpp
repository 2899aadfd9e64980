/*
 * Measures and paints text run by run, with each digit in a cell of fixed width. The size hint and
 * the painting share the same run splitting and cell width, so the text takes up the width that
 * was asked for.
 */
#include "design/MonospacedDigitLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace corvane {
namespace {

qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char d = '0'; d <= '9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QChar::fromLatin1(d)));
    return widest;
}

// The text cut into runs: digits one by one, everything else whole.
template <typename Visit>
void forEachRun(const QString& text, Visit visit) {
    // Start marks the first character not yet visited: "a12b" is visited as "a", "1", "2", "b".
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) continue;
        if (i > start) visit(text.mid(start, i - start), false);
        visit(text.mid(i, 1), true);
        start = i + 1;
    }
    if (start < text.size()) visit(text.mid(start), false);
}

}  // namespace

MonospacedDigitLabel::MonospacedDigitLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Set before the text, so that text looking like markup is shown literally.
    setTextFormat(Qt::PlainText);
    setText(text);
}

qreal MonospacedDigitLabel::textWidth(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    qreal width = 0;
    forEachRun(text, [&](const QString& run, bool digit) { width += digit ? cell : metrics.horizontalAdvance(run); });
    return width;
}

QSize MonospacedDigitLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(int(std::ceil(textWidth(text(), font()))) + m.left() + m.right(),
                 int(std::ceil(QFontMetricsF(font()).height())) + m.top() + m.bottom());
}

void MonospacedDigitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetricsF metrics(font());
    const qreal cell = digitCell(metrics);
    const QRectF area = contentsRect();
    qreal x = area.left();
    // The offset uses textWidth, not the font's own advance, which would differ wherever a digit
    // is narrower than its cell.
    if (alignment() & Qt::AlignHCenter) x += (area.width() - textWidth(text(), font())) / 2;
    else if (alignment() & Qt::AlignRight) x = area.right() - textWidth(text(), font());
    // Centres the line vertically whatever the label's vertical alignment: in a height of 20, a
    // font 16 high with an ascent of 12 has its baseline at 14.
    const qreal baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    forEachRun(text(), [&](const QString& run, bool digit) {
        const qreal advance = metrics.horizontalAdvance(run);
        // A digit is centred in its cell: an advance of 5 in a cell of 8 is shifted by 1.5.
        painter.drawText(QPointF(digit ? x + (cell - advance) / 2 : x, baseline), run);
        x += digit ? cell : advance;
    });
}

}  // namespace corvane
