/*
 * Reserves the padding around the text in the size hint, then paints the capsule first and lets
 * the base class draw the centred text over it.
 */
#include "memories/MemoriesPill.h"

#include <QPainter>

#include "design/Theme.h"

namespace corvane {

MemoriesPill::MemoriesPill(const QString& text, const QFont& font, Fill fill, const QMargins& padding, QWidget* parent)
    : CVText(text, parent), fill_(std::move(fill)), padding_(padding) {
    setFont(font);
    setColorRole(CVText::secondaryStyle());
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MemoriesPill::sizeHint() const {
    return CVText::sizeHint().grownBy(padding_);
}

void MemoriesPill::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(theme::capsule(QRectF(rect())), fill_(theme::currentScheme()));
    }
    CVText::paintEvent(event);
}

}  // namespace corvane
