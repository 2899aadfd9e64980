/*
 * Shows one symbol as a fixed-size widget, with the colours worked out in paintEvent from the
 * current scheme, so a repaint is enough to pick up a scheme change. The setters store a value and
 * ask for a repaint, and those that affect sizeHint() also tell the layout.
 */
#include "design/SymbolView.h"

#include <QPainter>

#include <cmath>

#include "design/SymbolIcons.h"

namespace corvane {

SymbolView::SymbolView(const QString& symbolName, qreal pointSize, FontWeight weight, ColorRole role, QWidget* parent)
    : QWidget(parent), symbol_(symbolName), pointSize_(pointSize), weight_(weight), role_(std::move(role)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint does not depend on the symbol, so a repaint suffices and the layout is left alone.
void SymbolView::setSymbolName(const QString& symbolName) {
    if (symbol_ == symbolName) return;
    symbol_ = symbolName;
    update();
}

void SymbolView::setWeight(FontWeight weight) {
    if (weight_ == weight) return;
    weight_ = weight;
    update();
}

void SymbolView::setPointSize(qreal pointSize) {
    pointSize_ = pointSize;
    updateGeometry();
    update();
}

void SymbolView::setColorRole(ColorRole role) {
    role_ = std::move(role);
    update();
}

void SymbolView::setTile(int side, qreal radius, ColorRole fill) {
    tileSide_ = side;
    tileRadius_ = radius;
    tileFill_ = std::move(fill);
    updateGeometry();
    update();
}

void SymbolView::setTileFill(ColorRole fill) {
    tileFill_ = std::move(fill);
    update();
}

QSize SymbolView::sizeHint() const {
    // A tile fixes the size by itself, and the point size then matters only for the symbol drawn
    // inside it.
    if (tileSide_ > 0) return {tileSide_, tileSide_};
    const int side = int(std::ceil(symbols::boxSize(pointSize_)));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (tileSide_ > 0 && tileFill_)
        painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), tileRadius_), tileFill_(scheme));
    // Never larger than the widget, so a squeezed symbol still fits its box.
    const qreal side = std::min<qreal>(symbols::boxSize(pointSize_), std::min(width(), height()));
    // At point size 13 the hint is 16 while the symbol takes 15.5, so the box starts at 0.25 on
    // both axes.
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // role_ is called without a test, unlike tileFill_, so it must hold a function.
    symbols::paint(painter, box, symbol_, role_(scheme), symbols::strokeForWeight(qtWeight(weight_)));
}

}  // namespace corvane
