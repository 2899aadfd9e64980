/*
 * Turns a button's checked state into one progress value, 0 for off and 1 for on, from which each
 * paint takes both the knob's place and the fill. A change of state goes through checkStateSet,
 * which starts the slide, and the value's changes ask for repaints. Painting and hit testing share
 * capsuleRect, so the two agree when the widget is larger than the capsule.
 */
#include "design/CVToggle.h"

#include <QKeyEvent>
#include <QPainter>

#include "design/AnimatedValue.h"
#include "design/FocusRing.h"
#include "design/PointingHandCursor.h"
#include "design/Shadow.h"
#include "design/Theme.h"

namespace corvane {
namespace {
constexpr qreal kKnobInset = 1.5;
constexpr int kSpringMs = 200;
}  // namespace

CVToggle::CVToggle(QWidget* parent) : QAbstractButton(parent), progress_(new AnimatedValue(this)) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    focusRing::track(this);
    connect(progress_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

QSize CVToggle::sizeHint() const { return capsuleSize(); }

QRectF CVToggle::capsuleRect(const QSize& size) {
    const QSizeF capsule = capsuleSize();
    return QRectF((size.width() - capsule.width()) / 2.0, (size.height() - capsule.height()) / 2.0, capsule.width(),
                  capsule.height());
}

QRectF CVToggle::knobRect(const QSize& size, qreal progress) {
    const QRectF capsule = capsuleRect(size);
    // 23 - 2 * 1.5 gives a side of 20. In a 38 by 23 widget the left edge then runs from 1.5 (off)
    // to 38 - 1.5 - 20 = 16.5 (on), and stands at 9 half way.
    const qreal side = capsule.height() - 2 * kKnobInset;
    const qreal left = capsule.left() + kKnobInset;
    const qreal right = capsule.right() - kKnobInset - side;
    return QRectF(left + (right - left) * progress, capsule.top() + kKnobInset, side, side);
}

bool CVToggle::hitButton(const QPoint& pos) const {
    // Tests the pixel's centre, not its top left corner, so both ends of the capsule are hit
    // alike.
    return theme::capsule(capsuleRect(size())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void CVToggle::checkStateSet() {
    progress_->animateTo(isChecked() ? 1 : 0, kSpringMs);
    update();
}

void CVToggle::nextCheckState() {
    QAbstractButton::nextCheckState();
    // During a click Qt holds back the checkStateSet call that setChecked otherwise makes; without
    // this one the knob would jump, not slide.
    checkStateSet();
}

void CVToggle::paintEvent(QPaintEvent*) {
    // Compares the target, not the value: a slide under way to the right end goes on, and a state
    // that changed without checkStateSet shows at once.
    if (progress_->target() != (isChecked() ? 1 : 0)) progress_->jumpTo(isChecked() ? 1 : 0);
    const ColorScheme scheme = theme::currentScheme();
    const qreal t = progress_->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);

    const QRectF capsule = capsuleRect(size());
    const QColor off = theme::withOpacity(theme::secondary(scheme), 0.36);
    painter.fillPath(theme::capsule(capsule), theme::mix(off, theme::accent(scheme), t));

    const QRectF knob = knobRect(size(), t);
    QPainterPath knobPath;
    knobPath.addEllipse(knob);
    Shadow{theme::black(0.25), 1.5, QPointF(0, 1)}.paint(painter, knobPath);
    painter.fillPath(knobPath, Qt::white);
    focusRing::paint(painter, this, theme::capsule(capsule));
}

void CVToggle::keyPressEvent(QKeyEvent* event) {
    if (!focusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
