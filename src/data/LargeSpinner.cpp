/*
 * Paints a faint full ring with a brighter arc that goes round it clockwise once every 900 ms. One
 * endless animation writes angle_ and asks for a repaint; it is started by the show event and
 * stopped by the hide event, so a hidden spinner causes no repaints.
 */
#include "data/LargeSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include "design/Theme.h"

namespace corvane {
using namespace theme;

LargeSpinner::LargeSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
    setAccessibleName(QStringLiteral("Loading"));
}

void LargeSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = 28;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPen track(withOpacity(secondary(currentScheme()), 0.25), 3);
    p.setPen(track);
    p.drawEllipse(box);
    QPen arc(secondary(currentScheme()), 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // drawArc counts in sixteenths of a degree, anticlockwise when positive: angle_ 90 starts at
    // -1440, a quarter turn clockwise.
    p.drawArc(box, int(-angle_ * 16), 100 * 16);
}

void LargeSpinner::showEvent(QShowEvent*) { turn_->start(); }
void LargeSpinner::hideEvent(QHideEvent*) { turn_->stop(); }

}  // namespace corvane
