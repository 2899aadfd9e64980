/*
 * Paints the whole rail in one widget, without child widgets for the steps. The only state is the
 * current step: setCurrent stores it, renames the rail for screen readers and asks for a repaint,
 * and paintEvent works out each bubble's look by comparing its step with that one. Loops and
 * comparisons rely on the step values running from 0 in the order shown. Minimum size and painting
 * both measure items with itemWidth, so the two have to stay in step.
 */
#include "onboarding/OnboardingStepRail.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/Shadow.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane {
namespace {

using Step = OnboardingViewModel::Step;

constexpr qreal bubble = 24;
constexpr qreal itemSpacing = 8;  // bubble to title
constexpr qreal railSpacing = 7;  // item to connector
// Counts only towards the minimum width; painting uses whatever length is left over.
constexpr qreal minConnector = 6;
constexpr qreal bottomPadding = 10;

QFont titleFont() { return brandFont(12, FontWeight::Semibold); }

// What a screen reader says of the rail: where the person is.
QString spokenName(Step current) {
    // Step values start at 0, so the first one is spoken as "Setup step 1". The title is filled in
    // last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("Setup step %1 of %2: %3")
        .arg(static_cast<int>(current) + 1)
        .arg(OnboardingViewModel::stepCount)
        .arg(OnboardingViewModel::railTitle(current));
}

}  // namespace

OnboardingStepRail::OnboardingStepRail(QWidget* parent) : QWidget(parent) {
    setMaximumWidth(460);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    accessibility::setRole(this, QAccessible::StaticText);
    setAccessibleName(spokenName(current_));
}

void OnboardingStepRail::setCurrent(Step step) {
    if (current_ == step) return;
    current_ = step;
    setAccessibleName(spokenName(step));
    update();
}

// Compares positions only: with the current step at 2, steps 0 and 1 are done and 3 is upcoming.
OnboardingStepRail::State OnboardingStepRail::stateOf(Step step, Step current) {
    if (static_cast<int>(step) < static_cast<int>(current)) return State::done;
    if (step == current) return State::current;
    return State::upcoming;
}

qreal OnboardingStepRail::itemWidth(Step step) const {
    return bubble + itemSpacing + QFontMetricsF(titleFont()).horizontalAdvance(OnboardingViewModel::railTitle(step));
}

// 24 + 8 + 10 gives 42: the bubble is painted from 4 to 28, with 4 above it for the glow and 14
// below.
QSize OnboardingStepRail::sizeHint() const { return {460, int(bubble + 8 + bottomPadding)}; }

QSize OnboardingStepRail::minimumSizeHint() const {
    qreal width = 0;
    for (int i = 0; i < OnboardingViewModel::stepCount; ++i) width += itemWidth(Step(i));
    // Each gap needs 7 + 6 + 7 = 20, so five steps add 80 for their four gaps.
    width += (OnboardingViewModel::stepCount - 1) * (2 * railSpacing + minConnector);
    return {int(std::ceil(width)), sizeHint().height()};
}

void OnboardingStepRail::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    const QColor accent = theme::accent(scheme);
    const QColor secondary = theme::secondary(scheme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    qreal items = 0;
    for (int i = 0; i < OnboardingViewModel::stepCount; ++i) items += itemWidth(Step(i));
    const int gaps = OnboardingViewModel::stepCount - 1;
    // The connectors share what the items and their spacing leave. At 460 wide with items of 340
    // in total, (460 - 340 - 56) / 4 makes each one 16 long. In a narrower rail they shrink to 0
    // and never go negative. The division needs at least two steps.
    const qreal connector = std::max<qreal>(0, (width() - items - gaps * 2 * railSpacing) / gaps);
    const qreal centreY = 4 + bubble / 2;  // room above for the glow

    qreal x = 0;
    for (int i = 0; i < OnboardingViewModel::stepCount; ++i) {
        const Step step = Step(i);
        const State state = stateOf(step, current_);
        const QRectF circle(x, centreY - bubble / 2, bubble, bubble);
        if (state == State::current) {
            QPainterPath glowShape;
            glowShape.addEllipse(circle);
            // Painted before the disc, which then covers the middle of the glow.
            Shadow{theme::withOpacity(accent, 0.5), 4, QPointF(0, 2)}.paint(painter, glowShape);
        }
        QPainterPath disc;
        disc.addEllipse(circle);
        const QColor fill = state == State::done      ? theme::withOpacity(accent, 0.14)
                            : state == State::current ? accent
                                                      : theme::withOpacity(secondary, 0.14);
        painter.fillPath(disc, fill);
        if (state != State::current) {
            const QColor ring =
                state == State::done ? theme::withOpacity(accent, 0.4) : theme::withOpacity(secondary, 0.25);
            painter.setPen(QPen(ring, 1));
            // The half-unit inset keeps the 1 wide outline inside the 24 wide bubble.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (state == State::done) {
            const qreal side = symbols::boxSize(11);
            symbols::paint(painter, QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side),
                           QStringLiteral("checkmark"), accent, symbols::strokeForWeight(QFont::Bold));
        } else {
            painter.setFont(brandFont(12, FontWeight::Bold));
            painter.setPen(state == State::current ? QColor(Qt::white) : secondary);
            painter.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
        x += bubble + itemSpacing;
        const QString title = OnboardingViewModel::railTitle(step);
        const QFontMetricsF metrics(titleFont());
        painter.setFont(titleFont());
        painter.setPen(state == State::upcoming ? theme::withOpacity(secondary, 0.7) : theme::primary(scheme));
        // The box is 1 wider than the measured title as slack for rounding, but x moves on by the
        // measured width alone, to agree with itemWidth.
        painter.drawText(QRectF(x, circle.top(), metrics.horizontalAdvance(title) + 1, bubble),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
        x += metrics.horizontalAdvance(title);
        if (i < gaps) {
            x += railSpacing;
            painter.fillRect(QRectF(x, centreY - 0.5, connector, 1), theme::withOpacity(secondary, 0.25));
            x += connector + railSpacing;
        }
    }
}

}  // namespace corvane
