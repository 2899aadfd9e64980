#include "pages/PromptOption.h"

#include "design/AccessibleRoles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

#include "design/BrandFont.h"
#include "design/CVButtonStyle.h"
#include "design/PointingHandCursor.h"
#include "design/SymbolIcons.h"
#include "design/FocusRing.h"
#include "design/Theme.h"

namespace corvane {
namespace {

constexpr int padding = 12;
constexpr int titleToCaption = 6;
const QString checkSymbol = QStringLiteral("checkmark.circle.fill");

QFont titleFont() { return brandFont(13, FontWeight::Semibold); }
QFont captionFont() { return brandFont(11); }

// Lays `text` out in lines no wider than `width`; returns their total height.
qreal layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

PromptOption::PromptOption(const QString& title, const QString& caption, int minimumHeight, QWidget* parent)
    : QAbstractButton(parent), title_(title), caption_(caption), minimumHeight_(minimumHeight) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    focusRing::track(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // One of a row of choices: a radio button that says whether it is the one chosen.
    accessibility::setRole(this, QAccessible::RadioButton);
    accessibility::setChecked(this, false);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(caption);
    PointingHandCursor::install(this);
}

void PromptOption::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    accessibility::setChecked(this, selected);
    update();
}

void PromptOption::setDimmed(bool dimmed) {
    if (dimmed_ == dimmed) return;
    dimmed_ = dimmed;
    update();
}

int PromptOption::captionHeight(int width) const {
    QTextLayout layout(caption_, captionFont());
    return int(std::ceil(layOut(layout, std::max(1, width - 2 * padding))));
}

int PromptOption::heightForWidth(int width) const {
    const int title = int(std::ceil(QFontMetricsF(titleFont()).height()));
    return std::max(minimumHeight_, padding + title + titleToCaption + captionHeight(width) + padding);
}

QSize PromptOption::sizeHint() const {
    const int width = 180;
    return {width, heightForWidth(width)};
}

QSize PromptOption::minimumSizeHint() const { return {80, minimumHeight_}; }

void PromptOption::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Rows of tiles do not pass the height for a width on; ask for it here so
    // a caption that wraps makes the tile taller instead of being clipped.
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed) setMinimumHeight(needed);
}

bool PromptOption::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovered_ = true;
        update();
        break;
    case QEvent::HoverLeave:
        hovered_ = false;
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void PromptOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(dimmed_ ? 0.55 : 1.0);
    const ColorScheme scheme = theme::currentScheme();
    const bool dark = scheme == ColorScheme::Dark;
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);

    // The button style's hover and press feedback, then the tile itself.
    const CVHoverButtonStyle style{16, false};
    const QColor feedback = buttonStyles::fill(style, scheme, {isEnabled() && isDown(), isEnabled() && hovered_});
    if (feedback.alpha() > 0) p.fillPath(theme::continuousRoundedRect(box, 16), feedback);

    const QPainterPath tile = theme::continuousRoundedRect(box, 12);
    const QColor accent = theme::accent(scheme);
    p.fillPath(tile, selected_ ? theme::withOpacity(accent, 0.12)
                               : theme::withOpacity(theme::secondary(scheme), dark ? 0.10 : 0.08));
    if (selected_)
        p.strokePath(tile, QPen(theme::withOpacity(accent, 0.45), 1.5));
    else
        p.strokePath(tile, QPen(theme::neutral(scheme, 0.08, 0.07), 1.0));

    // Title row: the title, then the check mark at the trailing edge.
    const QRectF content = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QFont tFont = titleFont();
    const qreal titleHeight = QFontMetricsF(tFont).height();
    qreal titleRight = content.right();
    if (selected_) {
        const qreal side = symbols::boxSize(fontPixelSize(tFont));
        const QRectF mark(content.right() - side, content.top() + (titleHeight - side) / 2, side, side);
        symbols::paint(p, mark, checkSymbol, accent, symbols::strokeForWeight(tFont.weight()));
        titleRight = mark.left() - 6;
    }
    p.setFont(tFont);
    p.setPen(selected_ ? accent : theme::primary(scheme));
    const QRectF titleBox(content.left(), content.top(), std::max<qreal>(0, titleRight - content.left()), titleHeight);
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(tFont).elidedText(title_, Qt::ElideRight, titleBox.width()));

    QTextLayout caption(caption_, captionFont());
    layOut(caption, content.width());
    p.setPen(theme::secondary(scheme));
    caption.draw(&p, QPointF(content.left(), content.top() + titleHeight + titleToCaption));
    focusRing::paint(p, this, theme::continuousRoundedRect(QRectF(rect()), 12));
}

void PromptOption::keyPressEvent(QKeyEvent* event) {
    if (!focusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
