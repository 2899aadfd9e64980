/*
 * Runs a timed count and paints it. Both setTarget() and showEvent() lead to animateTo(), which
 * notes where the count starts, when, and where it is heading, and then schedules tick(). tick()
 * works out the value from the elapsed time, hands it to setValue() and schedules its successor
 * until the time is up. A scheduled frame carries the frameGeneration_ it was made under and does
 * nothing once that has moved on.
 */
#include "pages/CVCountUp.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Scheduler.h"
#include "design/AccessibleRoles.h"
#include "design/CVText.h"

namespace corvane {

namespace {
constexpr double frameSeconds = 1.0 / 60.0;
}

CVCountUp::CVCountUp(qint64 target, const QString& prefix, const QString& suffix, double duration, double start,
                     QWidget* parent)
    : QWidget(parent),
      target_(target),
      prefix_(prefix),
      suffix_(suffix),
      duration_(duration),
      shown_(start),
      value_(start),
      color_(CVText::primaryStyle()) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    accessibility::setRole(this, QAccessible::StaticText);
    setAccessibleName(text());
}

qint64 CVCountUp::rounded(double value) {
    // NaN compares false with both limits below and would reach the cast, which is undefined for a
    // value that does not fit.
    if (std::isnan(value)) return 0;
    // 2^63 as a double: anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<qint64>::max();
    if (value <= -limit) return std::numeric_limits<qint64>::min();
    // The largest double below one half, so 0.49999999999999994 itself is not
    // pushed up to 1 by the addition.
    const double half = std::copysign(0.49999999999999994, value);
    // Truncating after the shift rounds halves away from zero: 2.4 becomes about 2.9 and gives 2,
    // 2.5 gives 3, and -2.5 gives -3.
    const double whole = std::trunc(value + half);
    if (whole >= limit) return std::numeric_limits<qint64>::max();
    if (whole <= -limit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

QString CVCountUp::textFor(double value, const QString& prefix, const QString& suffix) {
    return prefix + QLocale().toString(rounded(value)) + suffix;
}

void CVCountUp::setTarget(qint64 target) {
    if (target == target_) return;
    target_ = target;
    animateTo(static_cast<double>(target_));
}

void CVCountUp::setColorRole(ColorRole role) {
    color_ = std::move(role);
    update();
}

void CVCountUp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animateTo(static_cast<double>(target_));
}

void CVCountUp::animateTo(double to) {
    shown_ = to;
    if (!theme::animationsEnabled() || duration_ <= 0) {
        animating_ = false;
        // Voids a frame that is still pending, so it cannot move the value off the one set here.
        ++frameGeneration_;
        setValue(to);
        return;
    }
    // A finished count that is shown again stops here and does not replay.
    if (value_ == to && !animating_) return;
    // A running count is not restarted from its old start: it goes on from
    // the number on screen.
    from_ = value_;
    startTime_ = Scheduler::current().now();
    const bool wasAnimating = animating_;
    animating_ = true;
    // A running count already has a frame pending, which picks up the new from_ and startTime_; a
    // second one would start a parallel chain. With 60 on screen on the way to 100, setTarget(200)
    // covers the remaining 140 from 60, with the full duration again.
    if (!wasAnimating) {
        const quint64 generation = ++frameGeneration_;
        Scheduler::current().schedule(frameSeconds, this, [this, generation] {
            if (generation == frameGeneration_) tick();
        });
    }
}

void CVCountUp::tick() {
    const double elapsed = Scheduler::current().now() - startTime_;
    const double progress = std::clamp(elapsed / duration_, 0.0, 1.0);
    if (progress >= 1.0) {
        animating_ = false;
        setValue(shown_);
        return;
    }
    setValue(from_ + (shown_ - from_) * theme::easeOut().valueForProgress(progress));
    const quint64 generation = frameGeneration_;
    Scheduler::current().schedule(frameSeconds, this, [this, generation] {
        if (generation == frameGeneration_) tick();
    });
}

void CVCountUp::setValue(double value) {
    const QString before = text();
    value_ = value;
    const QString now = text();
    if (now == before) return;
    setAccessibleName(now);
    // Digits share one width, so the length stands in for the width: 41 to 42 only repaints, 99 to
    // 100 asks for a new layout.
    if (now.size() != shownLength_) {
        shownLength_ = static_cast<int>(now.size());
        updateGeometry();
    }
    update();
}

void CVCountUp::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

qreal CVCountUp::advanceOf(QChar c, const QFontMetricsF& metrics, qreal digitWidth) const {
    return c.isDigit() ? digitWidth : metrics.horizontalAdvance(c);
}

CVCountUp::Metrics CVCountUp::metrics() const {
    Metrics m{font(), 0, 0};
    m.tracking = m.plain.letterSpacingType() == QFont::AbsoluteSpacing ? m.plain.letterSpacing() : 0;
    m.plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QFontMetricsF fm(m.plain);
    for (char d = '0'; d <= '9'; ++d) m.digitWidth = std::max(m.digitWidth, fm.horizontalAdvance(QChar(d)));
    return m;
}

qreal CVCountUp::textWidth(const QString& text) const {
    const Metrics m = metrics();
    const QFontMetricsF fm(m.plain);
    qreal width = 0;
    for (QChar c : text) width += advanceOf(c, fm, m.digitWidth) + m.tracking;
    // The last character has no tracking after it. The clamp keeps empty text with positive
    // tracking from giving a negative width.
    return std::max<qreal>(0, width - m.tracking);
}

QSize CVCountUp::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(textWidth(text()))) + 1, static_cast<int>(std::ceil(metrics.height()))};
}

void CVCountUp::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Metrics m = metrics();
    const QFontMetricsF fm(m.plain);
    painter.setFont(m.plain);
    painter.setPen(color_(theme::currentScheme()));
    const qreal baseline = (height() - fm.height()) / 2.0 + fm.ascent();
    qreal x = 0;
    for (QChar c : text()) {
        const qreal advance = advanceOf(c, fm, m.digitWidth);
        const qreal glyph = fm.horizontalAdvance(c);
        // A narrow digit is centred in its cell: 5 wide in a cell of 8, it starts 1.5 further
        // right. Other characters get no offset.
        painter.drawText(QPointF(x + (advance - glyph) / 2.0, baseline), QString(c));
        x += advance + m.tracking;
    }
}

}  // namespace corvane
