/*
 * Draws a row of capsules and animates the change of the current one. setCurrent remembers the old
 * and new index and runs progress_ from 0 to 1 over 300 ms; paintEvent turns that number into
 * width and colour for the two dots involved.
 */
#include "onboarding/ShowcaseDots.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "design/Theme.h"

namespace corvane {
namespace {

constexpr qreal dotHeight = 7;
constexpr qreal narrow = 7;
constexpr qreal wide = 18;
constexpr qreal spacing = 7;

}  // namespace

ShowcaseDots::ShowcaseDots(int count, QWidget* parent)
    : QWidget(parent), count_(count), move_(new QVariantAnimation(this)) {
    move_->setStartValue(0.0);
    move_->setEndValue(1.0);
    move_->setDuration(300);
    move_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A change during a running move starts over from the newest pair, and with animations off
// progress_ goes straight to 1, the final look.
void ShowcaseDots::setCurrent(int index) {
    if (index == current_) return;
    previous_ = current_;
    current_ = index;
    move_->stop();
    progress_ = theme::animationsEnabled() ? 0.0 : 1.0;
    if (theme::animationsEnabled()) move_->start();
    update();
}

// One wide dot plus narrow ones with their gaps: three dots need 18 + 2 * (7 + 7) = 46. The width
// holds during a move too, because one dot gains what the other loses: halfway both are 12.5.
QSize ShowcaseDots::sizeHint() const {
    const qreal width = count_ > 0 ? wide + (count_ - 1) * (narrow + spacing) : 0;
    return {int(std::ceil(width)), int(dotHeight)};
}

void ShowcaseDots::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    const QColor on = theme::accent(scheme);
    const QColor off = theme::withOpacity(theme::secondary(scheme), 0.30);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal x = 0;
    const qreal y = (height() - dotHeight) / 2;
    for (int i = 0; i < count_; ++i) {
        // How much of the current look this dot has.
        qreal amount = 0;
        // The current dot is tested first, since at the start previous_ and current_ are both 0
        // and that dot must get the full look.
        if (i == current_) amount = progress_;
        else if (i == previous_) amount = 1 - progress_;
        const qreal width = narrow + (wide - narrow) * amount;
        painter.fillPath(theme::capsule(QRectF(x, y, width, dotHeight)), theme::mix(off, on, amount));
        x += width + spacing;
    }
}

}  // namespace corvane
