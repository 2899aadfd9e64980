/*
 * A looping animation runs an angle from 0 to 360 degrees every 900 ms, and each step repaints the
 * arc at that angle. Showing the widget starts the loop and hiding it stops it.
 */
#include "design/CVSmallSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "design/Theme.h"

namespace corvane {

CVSmallSpinner::CVSmallSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("In progress"));
}

void CVSmallSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = theme::currentScheme();
    // The 2-wide pen reaches 1 past the ring on either side, so an inset of 2 keeps the stroke
    // inside the 16 by 16 frame.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(theme::withOpacity(theme::secondary(scheme), 0.25), 2));
    p.drawEllipse(box);
    p.setPen(QPen(theme::secondary(scheme), 2, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and count anticlockwise, so the minus sign makes the
    // arc turn clockwise.
    p.drawArc(box, int(-angle_ * 16), 100 * 16);
}

void CVSmallSpinner::showEvent(QShowEvent*) {
    if (theme::animationsEnabled()) turn_->start();
}

void CVSmallSpinner::hideEvent(QHideEvent*) { turn_->stop(); }

}  // namespace corvane
