/*
 * Shows a bubble with an upward arrow below an anchor widget, as a child of the parent and not as
 * a window of its own. open() sizes and places it, shows it and then installs an application-wide
 * event filter; close() removes the filter and hides it. The filter watches for outside presses
 * and Escape, closes the popover and emits dismissed(), which a direct call to close() does not
 * do. The outline from bubble() serves both painting and the hit test.
 */
#include "shell/widgets/ShellPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include "design/Shadow.h"
#include "design/Theme.h"

namespace corvane {

namespace {

constexpr qreal kArrowHeight = 8;
constexpr qreal kArrowHalfWidth = 9;
constexpr qreal kRadius = 10;
constexpr int kShadowRoom = 14;

}  // namespace

ShellPopover::ShellPopover(int width, QWidget* anchor, QWidget* parent) : QWidget(parent), anchor_(anchor) {
    auto* outer = new QVBoxLayout(this);
    // The widget is larger than the visible bubble: the margins keep the content clear of the
    // shadow on all sides and of the arrow at the top. A width of 240 makes the widget 268 wide.
    outer->setContentsMargins(kShadowRoom, kShadowRoom + int(kArrowHeight), kShadowRoom, kShadowRoom);
    outer->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    outer->addLayout(content_);
    setFixedWidth(width + 2 * kShadowRoom);
    hide();
}

ShellPopover::~ShellPopover() { qApp->removeEventFilter(this); }

void ShellPopover::open() {
    // Wrapped lines need the height for the popover's fixed width.
    QLayout* outer = layout();
    const int height = outer->hasHeightForWidth() ? outer->totalHeightForWidth(width()) : outer->totalSizeHint().height();
    resize(width(), std::max(height, outer->totalMinimumSize().height()));
    place();
    show();
    raise();
    qApp->installEventFilter(this);
}

void ShellPopover::close() {
    qApp->removeEventFilter(this);
    hide();
}

void ShellPopover::reposition() {
    if (isVisible()) place();
}

void ShellPopover::place() {
    if (!anchor_ || !parentWidget()) return;
    const QRect a(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
    // Centres on the anchor, then clamps to the parent. With a parent 800 wide, a popover 268 wide
    // and the anchor centred at 780, x goes from 646 to 532 and arrowX_ becomes 248.
    const int x = std::clamp(a.center().x() - width() / 2, 0, std::max(0, parentWidget()->width() - width()));
    // Undoes the shadow margin and leaves a gap of 2, so the arrow tip sits 2 pixels below the
    // anchor.
    move(x, a.bottom() + 1 - kShadowRoom + 2);
    arrowX_ = a.center().x() - x;
}

QPainterPath ShellPopover::bubble() const {
    const QRectF body = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom + kArrowHeight, -kShadowRoom, -kShadowRoom);
    QPainterPath path = theme::continuousRoundedRect(body, kRadius);
    // Keeps the arrow off the rounded corners. In a widget 268 wide the body ends at 254, so an
    // arrowX_ of 248 is drawn at 235.
    const qreal x = std::clamp(arrowX_, body.left() + kRadius + kArrowHalfWidth, body.right() - kRadius - kArrowHalfWidth);
    QPainterPath arrow;
    // The base reaches half a pixel into the body so that the two shapes overlap and unite into
    // one outline without a seam.
    arrow.moveTo(x - kArrowHalfWidth, body.top() + 0.5);
    arrow.lineTo(x, body.top() - kArrowHeight);
    arrow.lineTo(x + kArrowHalfWidth, body.top() + 0.5);
    arrow.closeSubpath();
    return path.united(arrow);
}

void ShellPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = theme::currentScheme();
    const bool dark = scheme == ColorScheme::Dark;
    const QPainterPath shape = bubble();
    Shadow shadow{theme::black(dark ? 0.4 : 0.14), 12, QPointF(0, 4)};
    shadow.paint(painter, shape);
    painter.fillPath(shape, dark ? QColor(0x2A, 0x2C, 0x32) : QColor(0xFB, 0xFB, 0xFC));
    painter.setPen(QPen(theme::neutral(scheme, 0.10, 0.10), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

bool ShellPopover::inOwnWindow(QObject* watched) const {
    const QWidget* own = window();
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == own;
    if (watched->isWindowType()) return watched == own->windowHandle();
    return false;
}

bool ShellPopover::eventFilter(QObject* watched, QEvent* event) {
    if (!isVisible()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // Presses reach the window first, then the widget under the pointer;
        // the first that lands outside closes the popover.
        if (!watched->isWindowType() && !watched->isWidgetType()) return false;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool inside = bubble().contains(QPointF(mapFromGlobal(global)));
        const bool onAnchor =
            anchor_ && QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()).contains(global);
        // A press on the anchor is left alone; closing here would let the anchor's own toggle open
        // the popover again. The press is not consumed, so it still reaches what was clicked.
        if (!inside && !onAnchor) {
            close();
            Q_EMIT dismissed();
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
               && inOwnWindow(watched)) {
        // Only a key typed in this popover's window is for it: Escape in
        // another window (the overlay, a dialog) belongs to that window.
        close();
        Q_EMIT dismissed();
        return true;
    }
    return false;
}

}  // namespace corvane
