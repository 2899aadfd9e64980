#include "pages/SymbolView.h"

#include <QPainter>

#include <cmath>

#include "design/SymbolIcons.h"

namespace corvane::pages {

SymbolView::SymbolView(const QString& symbol, qreal pointSize, FontWeight weight, ColorRole tint, QWidget* parent)
    : QWidget(parent), symbol_(symbol), pointSize_(pointSize), weight_(weight), tint_(std::move(tint)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}

void SymbolView::setTint(ColorRole tint) {
    tint_ = std::move(tint);
    update();
}

void SymbolView::setPointSize(qreal pointSize) {
    pointSize_ = pointSize;
    updateGeometry();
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
    if (tileSide_ > 0) return {tileSide_, tileSide_};
    const int side = static_cast<int>(std::ceil(symbols::boxSize(pointSize_)));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (tileSide_ > 0 && tileFill_)
        painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), tileRadius_), tileFill_(scheme));
    const qreal side = symbols::boxSize(pointSize_);
    const QRectF box(width() / 2.0 - side / 2.0, height() / 2.0 - side / 2.0, side, side);
    symbols::paint(painter, box, symbol_, tint_(scheme), symbols::strokeForWeight(qtWeight(weight_)));
}

}  // namespace corvane::pages
