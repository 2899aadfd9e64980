/*
 * Sizes and paints a capsule from the Look a subclass returns. sizeHint and paintEvent each fetch
 * a fresh Look for the current scheme and pass it to the same measure function, so the space asked
 * for matches what is drawn. Nothing is cached here: a subclass whose content changes has to call
 * updateGeometry and update.
 */
#include "design/CVCapsuleBadge.h"

#include <QPainter>

#include <cmath>

#include "design/BrandFont.h"
#include "design/SymbolIcons.h"

namespace corvane {
namespace {

struct Metrics {
    qreal symbolSide = 0;
    qreal textWidth = 0;
    qreal contentWidth = 0;
    qreal contentHeight = 0;
};

Metrics measure(const CVCapsuleBadge::Look& look) {
    Metrics m;
    const QFontMetricsF text(look.textFont);
    // A side of zero stands for no symbol; the spacing below and the painting both test it.
    if (!look.symbol.isEmpty()) m.symbolSide = symbols::boxSize(fontPixelSize(look.symbolFont));
    m.textWidth = text.horizontalAdvance(look.text);
    // With a symbol side of 10, text of 24 and spacing of 2 this is 36; without the symbol it is
    // 24.
    m.contentWidth = m.symbolSide + m.textWidth + (m.symbolSide > 0 ? look.spacing : 0);
    m.contentHeight = std::max(m.symbolSide, text.height());
    return m;
}

}  // namespace

CVCapsuleBadge::CVCapsuleBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CVCapsuleBadge::sizeHint() const {
    const Look l = look(theme::currentScheme());
    const Metrics m = measure(l);
    // Rounded up so that a fractional width such as 47.2 gets 48 and isn't cut.
    return {static_cast<int>(std::ceil(m.contentWidth + l.padding.left() + l.padding.right())),
            static_cast<int>(std::ceil(m.contentHeight + l.padding.top() + l.padding.bottom()))};
}

void CVCapsuleBadge::paintEvent(QPaintEvent*) {
    const Look l = look(theme::currentScheme());
    const Metrics m = measure(l);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = theme::capsule(bounds);
    painter.fillPath(shape, l.fill);
    if (l.border.alpha() > 0) {
        // Stroked along the edge, kept inside the widget.
        const qreal inset = l.borderWidth / 2.0;
        // The pen straddles its path: at width 1 the inset is 0.5, so the stroke covers the
        // outermost unit.
        painter.setPen(QPen(l.border, l.borderWidth));
        painter.drawPath(theme::capsule(bounds.adjusted(inset, inset, -inset, -inset)));
    }
    // Centred in the actual width, so spare room is shared: content of 36 in 60 starts at 12.
    qreal x = bounds.center().x() - m.contentWidth / 2.0;
    const qreal cy = bounds.center().y();
    if (m.symbolSide > 0) {
        symbols::paint(painter, QRectF(x, cy - m.symbolSide / 2.0, m.symbolSide, m.symbolSide), l.symbol, l.foreground,
                       symbols::strokeForWeight(l.symbolFont.weight()));
        x += m.symbolSide + l.spacing;
    }
    painter.setFont(l.textFont);
    // Replaces the border pen, which would otherwise colour the text.
    painter.setPen(l.foreground);
    const qreal h = QFontMetricsF(l.textFont).height();
    painter.drawText(QRectF(x, cy - h / 2.0, m.textWidth + 1, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     l.text);
}

}  // namespace corvane
