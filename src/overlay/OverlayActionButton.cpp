/*
 * Measures and paints a push button made of an optional symbol, a title and an optional key cap.
 * The setters store a part and tell the layout that the size hint has changed. sizeHint() and
 * paintEvent() add up the same widths and gaps separately, so a change to one must be made in the
 * other or the content no longer fits. Colours come from the shared button styles, given the
 * pressed and hovered state.
 */
#include "overlay/OverlayActionButton.h"

#include <QPainter>

#include "design/AccessibleRoles.h"
#include "design/CVButtonStyle.h"
#include "design/GlassStyle.h"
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
    // "&Back": Alt+B presses it, as the underline shows.
    setAccessibleName(accessibility::withoutMnemonic(title));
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
    // The 28 leaves 14 on either side. A title 50 wide with a cap text 9 wide asks for 50 + 28 + 7
    // + 9 + 10 = 104; a symbol would add its 16 and a gap of 6.
    double w = fm.horizontalAdvance(accessibility::withoutMnemonic(text())) + 28;
    if (!keyCap_.isEmpty()) w += 7 + QFontMetricsF(capFont()).horizontalAdvance(keyCap_) + 10;
    if (!symbol_.isEmpty()) w += 16 + 6;
    return QSize(int(std::ceil(w)), int(buttonHeight));
}

void OverlayActionButton::enterEvent(QEnterEvent*) {
    // Kept by hand because the style functions take the hover state as an input; the repaint makes
    // it visible.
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
    // The half-pixel inset centres the one-pixel border on pixel middles, so it stays sharp and
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = overlay_style::roundedRect(box, 8);
    const bool enabled = isEnabled();
    const bool down = isDown();
    // The glass helpers' fallbacks: the bordered and the accent-filled bordered looks.
    const CVButtonStyle look = style_ == Style::prominent ? glass::glassProminentButtonStyle() : glass::glassButtonStyle();
    const ColorScheme scheme = theme::currentScheme();
    const CVButtonState state{down, hovered_};
    p.fillPath(shape, buttonStyles::fill(look, scheme, state));
    if (const auto border = buttonStyles::border(look, scheme, state)) {
        QPen pen(*border);
        pen.setWidthF(1);
        p.strokePath(shape, pen);
    }
    QColor fg = buttonStyles::labelColor(look, scheme).value_or(overlay_style::primary());
    // Multiplies rather than replaces, so a label colour that is already translucent keeps its own
    // alpha.
    fg.setAlphaF(fg.alphaF() * buttonStyles::labelOpacity(look, state));
    // The wash goes over the fill and border but under the content, and the label colour must
    // change here, before the symbol, title and cap use it.
    if (!enabled) {
        p.fillPath(shape, overlay_style::withAlpha(overlay_style::isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), 0.45));
        fg = overlay_style::withAlpha(fg, 0.5);
    }

    const QFontMetricsF fm(titleFont());
    const double titleW = fm.horizontalAdvance(accessibility::withoutMnemonic(text()));
    const double capW = keyCap_.isEmpty() ? 0 : QFontMetricsF(capFont()).horizontalAdvance(keyCap_) + 10;
    const double symW = symbol_.isEmpty() ? 0 : 16 + 6;
    const double contentW = symW + titleW + (capW > 0 ? 7 + capW : 0);
    // Centres the content as one group, which matters when the button is stretched. At its hint of
    // 104, the example from sizeHint() has content 50 + 7 + 19 = 76 and starts at x = 14.
    double x = (width() - contentW) / 2;
    if (!symbol_.isEmpty()) {
        overlay_style::paintSymbol(p, QRectF(x, (this->height() - 16) / 2.0, 16, 16), symbol_, fg);
        x += symW;
    }
    p.setFont(titleFont());
    p.setPen(fg);
    // Draws the raw text so that "&B" shows as an underlined B, while the width was measured
    // without the ampersand. The extra pixel guards against clipping through rounding.
    p.drawText(QRectF(x, 0, titleW + 1, this->height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    x += titleW + 7;
    if (capW > 0) {
        const QRectF cap(x, (this->height() - 18) / 2, capW, 18);
        p.fillPath(overlay_style::roundedRect(cap, 5), overlay_style::withAlpha(fg, 0.1));
        p.setFont(capFont());
        p.drawText(cap, Qt::AlignCenter, keyCap_);
    }
}

}  // namespace corvane
