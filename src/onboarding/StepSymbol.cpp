/*
 * Paints a single symbol centred in its widget, with the size hint and the painting both derived
 * from the box size for the text's point size.
 */
#include "onboarding/StepSymbol.h"

#include <QPainter>

#include <cmath>

#include "design/SymbolIcons.h"

namespace corvane {

StepSymbol::StepSymbol(const QString& symbolName, qreal pointSize, FontWeight weight, CVText::ColorRole role,
                       QWidget* parent)
    : QWidget(parent), symbol_(symbolName), pointSize_(pointSize), weight_(weight), role_(std::move(role)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StepSymbol::setSymbolName(const QString& symbolName) {
    if (symbol_ == symbolName) return;
    symbol_ = symbolName;
    update();
}

void StepSymbol::setColorRole(CVText::ColorRole role) {
    role_ = std::move(role);
    update();
}

QSize StepSymbol::sizeHint() const {
    // Rounded up, so a fractional box still fits in whole pixels.
    const int side = int(std::ceil(symbols::boxSize(pointSize_)));
    return {side, side};
}

void StepSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget smaller than the hint shrinks the symbol to its shorter side instead of cutting it
    // off.
    const qreal side = std::min<qreal>(symbols::boxSize(pointSize_), std::min(width(), height()));
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    // The role is asked for its colour on every paint, so no colour is stored that could go stale.
    symbols::paint(painter, box, symbol_, role_(theme::currentScheme()),
                   symbols::strokeForWeight(qtWeight(weight_)));
}

}  // namespace corvane
