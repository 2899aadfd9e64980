#include "overlay/OverlayActionButton.h"

#include <QPainter>

#include "overlay/OverlayStyle.h"

namespace corvane {

namespace {
constexpr double buttonHeight = 32;
QFont titleFont() { return overlay_style::brandFont(13, overlay_style::Weight::Semibold); }
QFont capFont() { return overlay_style::brandFont(11, overlay_style::Weight::Medium); }
}  // namespace

OverlayActionButton::OverlayActionButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OverlayActionButton::setKeyCap(const QString& keyCap) {
    keyCap_ = keyCap;
    updateGeometry();
}

void OverlayActionButton::setSymbol(const QString& symbolName) {
    symbol_ = symbolName;
    updateGeometry();
}

void OverlayActionButton::setStretches(bool stretches) {
    setSizePolicy(stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OverlayActionButton::sizeHint() const {
    const QFontMetricsF fm(titleFont());
    double w = fm.horizontalAdvance(text()) + 28;
    if (!keyCap_.isEmpty()) w += 7 + QFontMetricsF(capFont()).horizontalAdvance(keyCap_) + 10;
    if (!symbol_.isEmpty()) w += 16 + 6;
    return QSize(int(std::ceil(w)), int(buttonHeight));
}

void OverlayActionButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void OverlayActionButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void OverlayActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = overlay_style::roundedRect(box, 8);
    const bool enabled = isEnabled();
    const bool down = isDown();
    QColor fg;
    if (style_ == Style::prominent) {
        QColor fill = overlay_style::accent();
        if (down) fill = fill.darker(115);
        else if (hovered_) fill = fill.lighter(108);
        if (!enabled) fill = overlay_style::withAlpha(overlay_style::secondary(), 0.35);
        p.fillPath(shape, fill);
        fg = enabled ? QColor(Qt::white) : overlay_style::withAlpha(overlay_style::primary(), 0.45);
    } else {
        const bool dark = overlay_style::isDark();
        const double a = down ? 0.16 : hovered_ ? 0.12 : 0.08;
        p.fillPath(shape, dark ? QColor(255, 255, 255, int(a * 255)) : QColor(0, 0, 0, int(a * 255)));
        QPen pen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
        pen.setWidthF(1);
        p.strokePath(shape, pen);
        fg = enabled ? overlay_style::primary() : overlay_style::withAlpha(overlay_style::primary(), 0.4);
    }

    const QFontMetricsF fm(titleFont());
    const double titleW = fm.horizontalAdvance(text());
    const double capW = keyCap_.isEmpty() ? 0 : QFontMetricsF(capFont()).horizontalAdvance(keyCap_) + 10;
    const double symW = symbol_.isEmpty() ? 0 : 16 + 6;
    const double contentW = symW + titleW + (capW > 0 ? 7 + capW : 0);
    double x = (width() - contentW) / 2;
    if (!symbol_.isEmpty()) {
        overlay_style::paintSymbol(p, QRectF(x, (this->height() - 16) / 2.0, 16, 16), symbol_, fg);
        x += symW;
    }
    p.setFont(titleFont());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, titleW + 1, this->height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += titleW + 7;
    if (capW > 0) {
        const QRectF cap(x, (this->height() - 18) / 2, capW, 18);
        p.fillPath(overlay_style::roundedRect(cap, 5), overlay_style::withAlpha(fg, 0.1));
        p.setFont(capFont());
        p.drawText(cap, Qt::AlignCenter, keyCap_);
    }
}

}  // namespace corvane
