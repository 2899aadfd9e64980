/*
 * Shows one symbol in a fixed square whose side and stroke are worked out once from the font, in
 * the constructor.
 */
#include "memories/MemoriesSymbol.h"

#include <QPainter>

#include "design/BrandFont.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane {

MemoriesSymbol::MemoriesSymbol(const QString& symbolName, const QFont& font, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), side_(symbols::boxSize(fontPixelSize(font))),
      stroke_(symbols::strokeForWeight(font.weight())) {
    setFixedSize(QSizeF(side_, side_).toSize());
}

QColor MemoriesSymbol::tint() const { return theme::tertiary(theme::currentScheme()); }

void MemoriesSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Tint and pixel ratio are read at each paint, so a repaint is enough to follow a new scheme
    // or a screen with another scale.
    painter.drawPixmap(QPointF(0, 0), symbols::pixmap(symbolName_, side_, tint(), devicePixelRatioF(), stroke_));
}

}  // namespace corvane
