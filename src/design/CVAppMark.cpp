/*
 * Paints a short text centred on a faint rounded square, with the font, corner radius and size
 * hint all derived from the side given at construction.
 */
#include "design/CVAppMark.h"

#include <QPainter>

#include <cmath>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

CVAppMark::CVAppMark(const QString& mark, qreal size, QWidget* parent) : QWidget(parent), mark_(mark), size_(size) {
    // For a side of 40 this passes 16.8, which scaledBrandFont() multiplies by 1.12 to get about
    // 18.8 pixels.
    setFont(scaledBrandFont(0.42 * size, FontWeight::Semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(mark);
}

void CVAppMark::setMark(const QString& mark) {
    mark_ = mark;
    setAccessibleName(mark);
    update();
}

QSize CVAppMark::sizeHint() const {
    // Rounded up so that a fractional tile fits whole: 28.5 gives 29, and paintEvent() centres the
    // tile in it.
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void CVAppMark::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
    painter.fillPath(theme::continuousRoundedRect(tile, cornerRadius(size_)),
                     theme::withOpacity(theme::secondary(scheme), 0.14));
    painter.setFont(font());
    painter.setPen(theme::secondary(scheme));
    painter.drawText(tile, Qt::AlignCenter | Qt::TextSingleLine, mark_);
}

}  // namespace corvane
