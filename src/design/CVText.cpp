#include "design/CVText.h"

#include "design/AccessibleRoles.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace corvane {

CVText::ColorRole CVText::primaryStyle() {
    return [](ColorScheme s) { return theme::primary(s); };
}
CVText::ColorRole CVText::secondaryStyle() {
    return [](ColorScheme s) { return theme::secondary(s); };
}
CVText::ColorRole CVText::tertiaryStyle() {
    return [](ColorScheme s) { return theme::tertiary(s); };
}

CVText::CVText(const QString& text, QWidget* parent) : QWidget(parent), text_(text), role_(primaryStyle()) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    accessibility::installFactory();
}

void CVText::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    updateGeometry();
    update();
    accessibility::notifyNameChanged(this);
    if (announced_) announceIfShown();
}

QString CVText::shownText() const { return showsMnemonic_ ? accessibility::withoutMnemonic(text_) : text_; }

void CVText::setShowsMnemonic(bool shows) {
    if (showsMnemonic_ == shows) return;
    showsMnemonic_ = shows;
    updateGeometry();
    update();
    accessibility::notifyNameChanged(this);
}

bool CVText::event(QEvent* event) {
    // Shown on its own (not with its page or window): a new error or status.
    if (event->type() == QEvent::ShowToParent && announced_) announceIfShown();
    return QWidget::event(event);
}

void CVText::announceIfShown() {
    if (text_.isEmpty() || !window()->isVisible() || !isVisibleTo(window())) return;
    accessibility::announce(this, shownText());
}

void CVText::setColorRole(ColorRole role) {
    role_ = std::move(role);
    update();
}

void CVText::setMaxLines(int lines) {
    maxLines_ = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maxLines_ != 1);
    setSizePolicy(policy);
    updateGeometry();
}

void CVText::setLineSpacing(qreal spacing) {
    lineSpacing_ = spacing;
    updateGeometry();
}

void CVText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

qreal CVText::lineHeight() const { return QFontMetricsF(font()).height(); }

QStringList CVText::visibleLines(qreal width) const {
    const QFontMetricsF metrics(font());
    // One line: the text's first line only; breaks become blanks.
    QString flat = shownText();
    if (maxLines_ == 1) {
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return {metrics.elidedText(flat, Qt::ElideRight, width)};
    }
    QString shown = shownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (maxLines_ > 0 && lines.size() == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, elided.
            QString rest = shown.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << shown.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

QSize CVText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString shown = shownText();
    qreal width = 0;
    for (const QString& line : shown.split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    if (maxLines_ == 1) width = metrics.horizontalAdvance(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    const int w = static_cast<int>(std::ceil(width));
    if (maxLines_ == 1) return {w, static_cast<int>(std::ceil(lineHeight()))};
    // Wrapped text is as tall as it needs at the width it was given.
    return {w, heightForWidth(this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : std::max(w, 1))};
}

QSize CVText::minimumSizeHint() const {
    return {0, maxLines_ == 1 ? static_cast<int>(std::ceil(lineHeight())) : static_cast<int>(std::ceil(lineHeight()))};
}

int CVText::heightForWidth(int width) const {
    const int n = static_cast<int>(visibleLines(width).size());
    return static_cast<int>(std::ceil(n * lineHeight() + std::max(0, n - 1) * lineSpacing_));
}

void CVText::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (maxLines_ == 1) return;
    // The size hint's height follows the width, and layouts keep the hint
    // they last asked for: a new width that wraps into another number of
    // lines has them ask again. Otherwise a text laid out narrow once (a
    // page's first layout before it had its real width) would hold the
    // minimum height of everything above it at that narrow height for good.
    const int oldWidth = event->oldSize().width();
    const int wanted = heightForWidth(width());
    if (wanted != height() || oldWidth < 0 || heightForWidth(oldWidth) != wanted) updateGeometry();
}

void CVText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void CVText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(role_(theme::currentScheme()));
    const QStringList lines = visibleLines(width());
    const qreal h = lineHeight();
    const qreal total = lines.size() * h + std::max<qsizetype>(0, lines.size() - 1) * lineSpacing_;
    qreal y = 0;
    if (total < height()) {  // text that does not fit starts at the top
        if (alignment_ & Qt::AlignVCenter) y = (height() - total) / 2.0;
        else if (alignment_ & Qt::AlignBottom) y = height() - total;
    }
    const int flags = (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
    // A mnemonic shows underlined where the whole text fits on its line.
    if (showsMnemonic_ && lines.size() == 1 && lines.constFirst() == QString(shownText()).replace(QLatin1Char('\n'), QLatin1Char(' '))) {
        painter.drawText(QRectF(0, y, width(), h), flags | Qt::TextShowMnemonic,
                         QString(text_).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return;
    }
    for (const QString& line : lines) {
        painter.drawText(QRectF(0, y, width(), h), flags, line);
        y += h + lineSpacing_;
    }
}

}  // namespace corvane
