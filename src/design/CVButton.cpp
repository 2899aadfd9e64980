/*
 * Draws a push button whose look comes from a style value, which is asked for fill, border,
 * padding and label opacity per state. Hover events and press signals set targets for two animated
 * amounts between 0 and 1; each change of these repaints the button, and paintEvent() blends the
 * style's idle, hovered and pressed looks by them. The label is either painted here from symbol
 * and text, or made of child widgets in a layout, in which case only the background, border and
 * focus ring are painted. Sizing and painting share labelSize() and the same padding, so they must
 * change together.
 */
#include "design/CVButton.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

#include <cmath>

#include "design/AnimatedValue.h"
#include "design/BrandFont.h"
#include "design/CVText.h"
#include "design/FocusRing.h"
#include "design/PointingHandCursor.h"
#include "design/SymbolIcons.h"
#include "design/AccessibleRoles.h"

namespace corvane {
namespace {
// How much of a disabled button shows.
constexpr qreal disabledOpacity = 0.45;
}  // namespace

CVButton::CVButton(CVButtonStyle style, QWidget* parent) : CVButton(std::move(style), QString(), parent) {}

CVButton::CVButton(CVButtonStyle style, const QString& text, QWidget* parent)
    : QAbstractButton(parent),
      style_(std::move(style)),
      foreground_([](ColorScheme scheme) { return theme::primary(scheme); }),
      hoverAmount_(new AnimatedValue(this)),
      pressAmount_(new AnimatedValue(this)) {
    setText(text);
    setFont(brandFont(13, FontWeight::Medium));
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into hover state.
    setAttribute(Qt::WA_Hover);
    // Tab reaches the button, but a click does not pull the focus away from, say, a text field.
    setFocusPolicy(Qt::TabFocus);
    focusRing::track(this);
    connect(hoverAmount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(pressAmount_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, &CVButton::syncAnimations);
    connect(this, &QAbstractButton::released, this, &CVButton::syncAnimations);
    // The style is already stored; this call is for the pointing hand cursor, which a style may
    // want from the start.
    setButtonStyle(style_);
}

void CVButton::setButtonStyle(const CVButtonStyle& style) {
    style_ = style;
    const bool wantsCursor = buttonStyles::showsPointingHand(style_);
    if (wantsCursor && !cursor_) {
        cursor_ = PointingHandCursor::install(this);
        // The pointer may already be over the button when the style changes. The new cursor object
        // missed that enter, so it is told here.
        if (hovered_) cursor_->onHover(true);
    } else if (!wantsCursor && cursor_) {
        delete cursor_;
        cursor_ = nullptr;
    }
    updateGeometry();
    update();
}

void CVButton::setSymbol(const QString& symbolName) {
    symbol_ = symbolName;
    updateGeometry();
    update();
}

void CVButton::setForeground(ColorRole role) {
    foreground_ = std::move(role);
    update();
}

void CVButton::setForeground(const QColor& color) {
    setForeground([color](ColorScheme) { return color; });
}

QColor CVButton::foreground(ColorScheme scheme) const {
    // A label colour fixed by the style wins over the one set with setForeground().
    if (auto forced = buttonStyles::labelColor(style_, scheme)) return *forced;
    return foreground_(scheme);
}

void CVButton::setSpacing(qreal spacing) {
    spacing_ = spacing;
    updateGeometry();
}

void CVButton::setContentPadding(const QMargins& padding) {
    extraPadding_ = padding;
    updateGeometry();
}

void CVButton::setContentOpacity(qreal opacity) {
    if (contentOpacity_ == opacity) return;
    contentOpacity_ = opacity;
    update();
}

void CVButton::setLabelAlignment(Qt::Alignment alignment) {
    labelAlignment_ = alignment;
    update();
}

void CVButton::setFixedFrame(const QSize& size) {
    fixedFrame_ = size;
    if (size.isValid() && !size.isEmpty()) setFixedSize(size);
    updateGeometry();
}

void CVButton::setLabelTitle(CVText* label, const QString& title) {
    label->setShowsMnemonic(true);
    label->setText(title);
    // Not painted while the caller's widgets are the label; it gives the Alt key.
    setText(title);
    // As the button now has a text, later tooltip changes leave this name alone (see event()).
    setAccessibleName(accessibility::withoutMnemonic(title));
}

// Spacing counts only when both symbol and text are there: a 16 wide symbol, 6 of spacing and a
// 40.2 wide text give 62.2, rounded up to 63. The mnemonic's "&" is left out, as it is not drawn.
QSize CVButton::labelSize() const {
    const QFontMetricsF metrics(font());
    const qreal iconSide = symbol_.isEmpty() ? 0 : symbols::boxSize(fontPixelSize(font()));
    const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(accessibility::withoutMnemonic(text()));
    qreal width = iconSide + textWidth + ((iconSide > 0 && textWidth > 0) ? spacing_ : 0);
    qreal height = std::max(iconSide, text().isEmpty() ? 0.0 : metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

QSize CVButton::sizeHint() const {
    // A fixed frame is the final size, with no padding added. Otherwise the padding goes around
    // the layout or the painted label; margins of 8, 2, 8, 2 from setContentPadding() add 16 to
    // the width and 4 to the height.
    if (fixedFrame_.isValid() && !fixedFrame_.isEmpty()) return fixedFrame_;
    QSize size = layout() ? layout()->sizeHint() : labelSize();
    const QMargins pad = buttonStyles::padding(style_) + extraPadding_;
    size += QSize(pad.left() + pad.right(), pad.top() + pad.bottom());
    return size;
}

QSize CVButton::minimumSizeHint() const { return sizeHint(); }

QPainterPath CVButton::backgroundShape() const {
    const QRectF r = rect();
    if (buttonStyles::isCircular(style_)) {
        QPainterPath path;
        // The circle takes the shorter side and is centred: in a 40 by 28 button it is 28 across
        // and starts at x = 6.
        const qreal side = std::min(r.width(), r.height());
        path.addEllipse(QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
        return path;
    }
    return theme::continuousRoundedRect(r, buttonStyles::cornerRadius(style_));
}

void CVButton::setHovered(bool hovered) {
    // Enter and HoverEnter can both arrive for one move of the pointer; the signal goes out once
    // per real change.
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    syncAnimations();
    Q_EMIT hoveredChanged(hovered);
}

void CVButton::syncAnimations() {
    hoverAmount_->animateTo(hovered_ ? 1 : 0, theme::hoverAnimationMs);
    // A duration of 0 is passed for styles that do not animate the press.
    const int pressMs = buttonStyles::animatesPress(style_) ? theme::pressAnimationMs : 0;
    pressAmount_->animateTo(isDown() ? 1 : 0, pressMs);
    update();
}

bool CVButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter: setHovered(true); break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    // Hiding ends the hover as well, so the button does not come back highlighted when it is next
    // shown.
    case QEvent::Hide: setHovered(false); break;
    case QEvent::ToolTipChange:
        // A button without a name of its own (an icon alone) is named by its
        // tooltip, so a screen reader says what the tooltip shows.
        if (text().isEmpty() && (accessibleName().isEmpty() || accessibleName() == nameFromToolTip_)) {
            // Remembered so that a later tooltip can replace this name, while a name set by the
            // caller, which differs from it, is kept.
            nameFromToolTip_ = toolTip();
            setAccessibleName(nameFromToolTip_);
        }
        break;
    default: break;
    }
    return QAbstractButton::event(event);
}

// Qt applies the attribute to a widget's own children too, so marking the direct children is
// enough.
void CVButton::childEvent(QChildEvent* event) {
    // Widgets of a custom label never take the button's clicks.
    if (event->added() && event->child()->isWidgetType())
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    QAbstractButton::childEvent(event);
}

bool CVButton::hitButton(const QPoint& pos) const {
    // The corners around a circular button do not take clicks.
    if (buttonStyles::isCircular(style_)) return backgroundShape().contains(pos);
    return rect().contains(pos);
}

void CVButton::paintEvent(QPaintEvent*) {
    // A state changed without a signal (setDown from code): follow it.
    if (pressAmount_->target() != (isDown() ? 1 : 0)) syncAnimations();

    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity_);

    const qreal hover = hoverAmount_->value();
    const qreal press = pressAmount_->value();
    const QColor idle = buttonStyles::fill(style_, scheme, {false, false});
    const QColor hovered = buttonStyles::fill(style_, scheme, {false, true});
    const QColor pressed = buttonStyles::fill(style_, scheme, {true, true});
    // Blended in two steps, hover first and press on top of the result, so a press starts from the
    // colour on show.
    const QColor fill = theme::mix(theme::mix(idle, hovered, hover), pressed, press);
    const QPainterPath shape = backgroundShape();
    // A disabled button fades as a whole, its fill too: a full blue fill
    // under a faded label still reads as a button to press.
    if (!isEnabled()) painter.setOpacity(contentOpacity_ * disabledOpacity);
    if (fill.alpha() > 0) painter.fillPath(shape, fill);

    // Asked for the pressed and hovered state first, to learn whether the style has a border at
    // all. If the idle state has one too, it is drawn in full; otherwise it fades in with the
    // larger amount, so hover 0.3 and press 0.8 show it at 0.8.
    if (auto border = buttonStyles::border(style_, scheme, {true, true})) {
        const bool always = buttonStyles::border(style_, scheme, {false, false}).has_value();
        const qreal shown = always ? 1.0 : std::max(hover, press);
        if (shown > 0) {
            QPen pen(theme::withOpacity(*border, shown), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
    }

    if (layout()) {  // the caller's widgets are the label
        // The child widgets paint themselves after this, on top of the ring.
        focusRing::paint(painter, this, shape);
        return;
    }

    // A plain text button has no padding: its ring goes under the label, so
    // the label stays whole.
    const bool ringUnderLabel = std::holds_alternative<CVProminentButtonStyle>(style_);
    if (ringUnderLabel) focusRing::paint(painter, this, shape);

    const qreal idleOpacity = buttonStyles::labelOpacity(style_, {false, false});
    const qreal hoverOpacity = buttonStyles::labelOpacity(style_, {false, true});
    const qreal pressOpacity = buttonStyles::labelOpacity(style_, {true, true});
    qreal opacity = idleOpacity + (hoverOpacity - idleOpacity) * hover;
    // The same two steps as for the fill. With opacities of 1.0 idle, 0.8 hovered and 0.6 pressed,
    // full hover and half a press give 0.8, then 0.7.
    opacity = opacity + (pressOpacity - opacity) * press;
    if (!isEnabled()) opacity *= disabledOpacity;
    // setOpacity() replaces the painter's earlier value, so the disabled and content factors are
    // applied again here. A disabled label of opacity 1 at content opacity 0.5 ends at 0.225.
    painter.setOpacity(opacity * contentOpacity_);

    const QColor color = foreground(scheme);
    const QMargins pad = buttonStyles::padding(style_) + extraPadding_;
    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(pad));
    const QSizeF label = labelSize();
    qreal x = content.center().x() - label.width() / 2.0;
    if (labelAlignment_ & Qt::AlignLeft) x = content.left();
    else if (labelAlignment_ & Qt::AlignRight) x = content.right() - label.width();
    if (!symbol_.isEmpty()) {
        // Must be the same box size as in labelSize(), or the label would sit off its computed
        // place.
        const qreal side = symbols::boxSize(fontPixelSize(font()));
        symbols::paint(painter, QRectF(x, content.center().y() - side / 2.0, side, side), symbol_, color,
                       symbols::strokeForWeight(font().weight()));
        x += side + (text().isEmpty() ? 0 : spacing_);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(color);
        // Runs to the right edge of the content rather than to the measured text width; the text
        // is left-aligned, so it still starts at x.
        const QRectF textRect(x, content.top(), content.right() - x, content.height());
        // A mnemonic ("&Sign In") is underlined, and Alt with its letter presses the button.
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
    }
    if (!ringUnderLabel) focusRing::paint(painter, this, shape);
}

void CVButton::keyPressEvent(QKeyEvent* event) {
    // Keys that pressOnReturn() does not take go to the base class, which handles Space.
    if (!focusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
