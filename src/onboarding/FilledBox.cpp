/*
 * Paints a rounded background behind whatever its layout holds. The constructor installs the
 * layout and stores the fill as a function of the scheme, the setters replace a colour function
 * and ask for a repaint, and painting calls the functions with the current scheme.
 */
#include "onboarding/FilledBox.h"

#include <QBoxLayout>
#include <QPainter>

#include "design/Theme.h"

namespace corvane {

FilledBox::FilledBox(qreal radius, CVText::ColorRole fill, const QMargins& padding, Qt::Orientation direction,
                     int spacing, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(std::move(fill)) {
    auto* layout = new QBoxLayout(direction == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                  this);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
}

// The cast holds because the constructor installs a QBoxLayout; the box must keep that layout.
QBoxLayout* FilledBox::contentLayout() const { return static_cast<QBoxLayout*>(layout()); }

void FilledBox::setStroke(std::optional<CVText::ColorRole> stroke) {
    stroke_ = std::move(stroke);
    update();
}

void FilledBox::setFill(CVText::ColorRole fill) {
    fill_ = std::move(fill);
    update();
}

void FilledBox::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit in on each side, so that the outline, 1 wide, is not clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The cap stops a large radius at a capsule: a widget 40 high gives a box 39 high and a radius
    // of at most 19.5.
    const QPainterPath shape = theme::continuousRoundedRect(box, std::min(radius_, box.height() / 2));
    painter.fillPath(shape, fill_(scheme));
    if (stroke_) {
        painter.setPen(QPen((*stroke_)(scheme), 1));
        painter.drawPath(shape);
    }
}

}  // namespace corvane
