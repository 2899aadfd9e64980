/*
 * Draws a capsule with an icon and one line of text, and slides it up when first shown. The layout
 * is computed afresh from the widget's width and the elided message, while the animation changes
 * only a vertical offset that is added to the resting rectangle. Each animation step repaints and
 * emits a signal, so an owner can keep its window shape in step with the pill.
 */
#include "overlay/TipPillView.h"

#include <QPainter>

#include <cmath>

#include "design/SymbolIcons.h"
#include "design/WindowAccessor.h"
#include "design/WindowTransparency.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

namespace {
// The symbol in the system font at 15 pt medium; the message in the
// subheadline text style (the system font at 11 pt).
constexpr double iconPointSize = 15;
const double iconSize = symbols::boxSize(iconPointSize);
constexpr double spacing = 8;
constexpr double padX = 18;
constexpr double padY = 12;
QFont messageFont() { return overlay_style::systemFont(11); }
}  // namespace

TipPillView::TipPillView(QString icon, QString message, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), message_(std::move(message)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(message_);
    // Behind everything: once the pill is in its panel, the panel shows
    // nothing of its own around the pill.
    (new WindowAccessor([](QWidget* window) { makeWindowTransparent(window, true, QStringLiteral("TipPill")); }, this))->lower();
}

QString TipPillView::shownMessage() const {
    const QFontMetricsF fm(messageFont());
    // What is left for text after both side paddings, the icon and the gap: the width less 44 and
    // the icon size. It can go negative in a narrow view, hence the clamp below.
    const double room = width() - 2 * padX - iconSize - spacing;
    return fm.elidedText(message_, Qt::ElideRight, std::max(0.0, room));
}

QRectF TipPillView::pillRect() const {
    const QFontMetricsF fm(messageFont());
    const double textW = fm.horizontalAdvance(shownMessage());
    const double w = std::min(double(width()), padX * 2 + iconSize + spacing + textW);
    const double h = padY * 2 + std::max(iconSize, fm.height());
    // Centred across the view and resting on its bottom edge, so the free height lies above the
    // pill.
    return QRectF((width() - w) / 2, height() - h, w, h);
}

QRectF TipPillView::shownPillRect() const { return pillRect().translated(0, offsetY_).intersected(QRectF(rect())); }

void TipPillView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    // The same offset as in shownPillRect, so the drawn pill and the reported one agree.
    const QRectF pill = pillRect().translated(0, offsetY_);
    overlay_style::paintGlassCard(p, overlay_style::capsule(pill));
    const QRectF iconBox(pill.left() + padX, pill.center().y() - iconSize / 2, iconSize, iconSize);
    overlay_style::paintSymbol(p, iconBox, icon_, overlay_style::secondary(), overlay_style::Weight::Medium);
    p.setFont(messageFont());
    p.setPen(overlay_style::primary());
    // One unit wider than the space between the gap and the right padding, which gives the
    // measured text some slack.
    p.drawText(QRectF(iconBox.right() + spacing, pill.top(), pill.right() - padX - iconBox.right() - spacing + 1, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, shownMessage());
}

void TipPillView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The rise plays once per pill; hiding and showing the same one again does not replay it.
    if (appeared_) return;
    appeared_ = true;
    // Starts at the initial value of offsetY_, so a paint before the first step already has the
    // pill low. Overshoot makes the offset negative, lifting the pill briefly above its resting
    // place.
    rise_.start(60, 0, OverlayAnimation::Curve::spring(0.42, 0.55), [this](double v) {
        offsetY_ = v;
        update();
        Q_EMIT pillMoved();
    });
}

}  // namespace corvane
