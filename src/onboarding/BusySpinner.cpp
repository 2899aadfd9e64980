/*
 * Draws a faint full ring with a brighter arc turning on it. An endless animation writes the angle
 * and asks for a repaint, and paintEvent reads that angle; the show and hide events start and stop
 * the animation.
 */
#include "onboarding/BusySpinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace corvane {

BusySpinner::BusySpinner(qreal side, QColor color, QWidget* parent)
    : QWidget(parent), turn_(new QVariantAnimation(this)), side_(side), color_(color) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(800);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Presses pass through to the widget below, so a spinner lying on a button does not swallow
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("In progress"));
}

QSize BusySpinner::sizeHint() const {
    const int side = int(std::ceil(side_));
    return {side, side};
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The small control-size spinner at 0.7 in its frame.
    const qreal side = side_ * 0.7;
    // For a side of 14: 14 * 0.7 = 9.8 and 9.8 / 7 = 1.4, so the minimum of 1.5 applies.
    const qreal line = std::max<qreal>(1.5, side / 7);
    // Inset by half the pen, which is centred on the outline, so the ring's outer edge spans
    // exactly `side`.
    const QRectF box((width() - side) / 2 + line / 2, (height() - side) / 2 + line / 2, side - line, side - line);
    QColor track = color_;
    track.setAlphaF(color_.alphaF() * 0.3);
    painter.setPen(QPen(track, line));
    painter.drawEllipse(box);
    painter.setPen(QPen(color_, line, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the arc clockwise.
    painter.drawArc(box, int(-angle_ * 16), 110 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { turn_->start(); }
void BusySpinner::hideEvent(QHideEvent*) { turn_->stop(); }

}  // namespace corvane
