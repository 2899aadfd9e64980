/*
 * Keeps a symbol's name, weight and colour role and resolves them only when painting; the setters
 * store a value and ask for a repaint, while the size stays as constructed.
 */
#include "mainshell/SymbolView.h"

#include <QPainter>

#include "design/SymbolIcons.h"

namespace corvane {

SymbolView::SymbolView(const QString& symbolName, qreal pointSize, FontWeight weight, QWidget* parent)
    : QWidget(parent), symbol_(symbolName), pointSize_(pointSize), weight_(weight), role_(theme::secondary) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbolName(const QString& name) {
    if (name == symbol_) return;
    symbol_ = name;
    update();
}

void SymbolView::setWeight(FontWeight weight) {
    if (weight == weight_) return;
    weight_ = weight;
    update();
}

// Function objects can't be compared, so each call repaints.
void SymbolView::setColorRole(ColorRole role) {
    role_ = std::move(role);
    update();
}

// Rounded up so that a fractional box still fits: 16.2 gives a side of 17.
QSize SymbolView::sizeHint() const {
    const int side = qCeil(symbols::boxSize(pointSize_));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget smaller than the box shrinks the symbol instead of clipping it.
    const qreal side = qMin<qreal>(symbols::boxSize(pointSize_), qMin(width(), height()));
    const QRectF box(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    symbols::paint(painter, box, symbol_, role_(theme::currentScheme()),
                   symbols::strokeForWeight(qtWeight(weight_)));
}

}  // namespace corvane
