/*
 * Draws a tinted rounded square with one symbol centred on it. The symbol is a child widget, so Qt
 * paints it after, and above, the square drawn in paintEvent.
 */
#include "onboarding/IconTile.h"

#include <QHBoxLayout>
#include <QPainter>

#include "design/Theme.h"
#include "onboarding/OnboardingStyle.h"
#include "design/SymbolView.h"

namespace corvane {

IconTile::IconTile(const QString& symbolName, QWidget* parent)
    : QWidget(parent), symbol_(new SymbolView(symbolName, 24, FontWeight::Medium, onboarding::accentRole(), this)) {
    setFixedSize(58, 58);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbol_, 0, Qt::AlignCenter);
}

QString IconTile::symbolName() const { return symbol_->symbolName(); }

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nothing strokes the edge, so the path can use the full rect without a half-unit inset.
    painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), 16),
                     theme::withOpacity(theme::accent(theme::currentScheme()), 0.12));
}

}  // namespace corvane
