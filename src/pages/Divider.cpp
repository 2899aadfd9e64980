#include "pages/Divider.h"

#include <QPainter>

namespace corvane::pages {

Divider::Divider(Qt::Orientation orientation, ColorRole color, QWidget* parent)
    : QWidget(parent), orientation_(orientation), color_(std::move(color)) {
    if (orientation_ == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

Divider::ColorRole Divider::separator(qreal opacity) {
    return [opacity](ColorScheme scheme) { return theme::withOpacity(theme::neutral(scheme, 0.1, 0.1), opacity); };
}

Divider::ColorRole Divider::neutral(qreal darkWhite, qreal lightBlack) {
    return [darkWhite, lightBlack](ColorScheme scheme) { return theme::neutral(scheme, darkWhite, lightBlack); };
}

void Divider::setLength(int length) {
    if (orientation_ == Qt::Horizontal) setFixedWidth(length);
    else setFixedHeight(length);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color_(theme::currentScheme()));
}

}  // namespace corvane::pages
