/*
 * Eases a number by restarting one lazily created animation, which writes value_ and emits
 * changed() as it runs; jumpTo() stops it and lands at once.
 */
#include "design/AnimatedValue.h"

#include <QVariantAnimation>

#include "design/Theme.h"

namespace corvane {

AnimatedValue::AnimatedValue(QObject* parent, qreal initial) : QObject(parent), value_(initial), target_(initial) {}

void AnimatedValue::jumpTo(qreal target) {
    if (animation_) animation_->stop();
    target_ = target;
    if (value_ == target) return;
    value_ = target;
    Q_EMIT changed();
}

void AnimatedValue::animateTo(qreal target, int durationMs) {
    // Asking again for the target already being approached must not restart the easing, or
    // repeated calls would keep delaying its end.
    if (target == target_ && (!animation_ || animation_->state() == QAbstractAnimation::Running || value_ == target))
        return;
    if (!theme::animationsEnabled() || durationMs <= 0) {
        jumpTo(target);
        return;
    }
    target_ = target;
    if (!animation_) {
        animation_ = new QVariantAnimation(this);
        animation_->setEasingCurve(theme::easeOut());
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            value_ = v.toReal();
            Q_EMIT changed();
        });
    }
    animation_->stop();
    // Starts from where the value stands: turned back at 0.4, it runs from 0.4 to 0 without a
    // leap.
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(durationMs);
    animation_->start();
}

}  // namespace corvane
