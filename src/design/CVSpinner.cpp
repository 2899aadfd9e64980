/*
 * Draws a ring and a turning arc from the measurements in a Look, which the factory functions fill
 * in for typical places. The Look is copied at construction and has no setter, so the size policy
 * and the turn time are settled there. The animation then updates angle_ and repaints while the
 * widget is shown.
 */
#include "design/CVSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "design/Theme.h"

namespace corvane {

CVSpinner::Look CVSpinner::small() { return Look{}; }

CVSpinner::Look CVSpinner::large() {
    Look look;
    look.side = 32;
    look.diameter = 28;
    look.lineWidth = 3;
    // A layout may stretch this one; paintEvent() keeps the ring at 28 and centres it in the
    // larger frame.
    look.fixedSize = false;
    return look;
}

CVSpinner::Look CVSpinner::inButton(qreal side, QColor color) {
    // The small control-size spinner at 0.7 of its frame.
    Look look;
    look.side = side;
    const qreal ring = side * 0.7;
    look.lineWidth = std::max<qreal>(1.5, ring / 7);
    look.diameter = ring - look.lineWidth;
    look.trackOpacity = 0.3;
    look.sweepDegrees = 110;
    look.turnMs = 800;
    look.color = color;
    return look;
}

CVSpinner::CVSpinner(Look look, QWidget* parent) : QWidget(parent), look_(look), turn_(new QVariantAnimation(this)) {
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(look_.turnMs);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        angle_ = v.toReal();
        update();
    });
    if (look_.fixedSize) setFixedSize(sizeHint());
    // Mouse events pass through, so a spinner placed on a button does not take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("In progress"));
}

QSize CVSpinner::sizeHint() const {
    const int side = int(std::ceil(look_.side));
    return {side, side};
}

void CVSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = look_.color.value_or(theme::secondary(theme::currentScheme()));
    const qreal d = look_.diameter;
    const QRectF box((width() - d) / 2, (height() - d) / 2, d, d);
    QColor track = color;
    // Scales the colour's own alpha: a colour at 0.5 with a track opacity of 0.3 gives a track at
    // 0.15.
    track.setAlphaF(color.alphaF() * look_.trackOpacity);
    p.setPen(QPen(track, look_.lineWidth));
    p.drawEllipse(box);
    p.setPen(QPen(color, look_.lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, int(-angle_ * 16), look_.sweepDegrees * 16);
}

void CVSpinner::showEvent(QShowEvent*) {
    if (theme::animationsEnabled()) turn_->start();
}

void CVSpinner::hideEvent(QHideEvent*) { turn_->stop(); }

}  // namespace corvane
