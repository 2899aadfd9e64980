/*
 * Draws a button as a title with a chevron and opens a menu just below it when clicked. The size
 * hint and the painting share the same fonts, margins and gap, so a change to one needs the same
 * change in the other. Colours are looked up at each paint, while the title lives in the button's
 * own text.
 */
#include "memories/MemoriesMenuChip.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QKeyEvent>
#include <QPainter>

#include "design/BrandFont.h"
#include "design/PointingHandCursor.h"
#include "design/SymbolIcons.h"
#include "design/FocusRing.h"
#include "design/Theme.h"
#include "memories/MemoriesFieldFrame.h"

namespace corvane {
namespace {
QFont titleFont() { return brandFont(12, FontWeight::Semibold); }
QFont chevronFont() { return brandFont(9, FontWeight::Bold); }
qreal chevronSide() { return symbols::boxSize(fontPixelSize(chevronFont())); }
}  // namespace

MemoriesMenuChip::MemoriesMenuChip(const QString& title, QMenu* menu, QWidget* parent)
    : QAbstractButton(parent), menu_(menu) {
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    focusRing::track(this);
    PointingHandCursor::install(this);
    // Reparenting makes the chip the menu's owner. The window flags are passed again because
    // setParent without them would turn the popup into an embedded child widget.
    if (menu_) menu_->setParent(this, menu_->windowFlags());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Without a menu a click does nothing. The popup's top left corner goes 4 below the chip's
        // bottom edge, in screen coordinates.
        if (menu_) menu_->popup(mapToGlobal(QPoint(0, height() + 4)));
    });
}

void MemoriesMenuChip::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize MemoriesMenuChip::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // toSize rounds to the nearest whole number, which can cut the width, so one is added: a 60.3
    // title with an 11 chevron needs 96.3, rounds to 96 and becomes 97.
    return QSizeF(10 + metrics.horizontalAdvance(text()) + 5 + chevronSide() + 10, 7 + metrics.height() + 7)
        .toSize() + QSize(1, 0);
}

void MemoriesMenuChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = theme::currentScheme();
    const bool dark = scheme == ColorScheme::Dark;
    const auto look = MemoriesFieldFrame::menuChip();
    p.fillPath(theme::continuousRoundedRect(QRectF(rect()), look.radius), dark ? look.fillDark : look.fillLight);
    p.strokePath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.radius - 0.5),
                 QPen(dark ? look.borderDark : look.borderLight, 1));
    const QColor tint = theme::secondary(scheme);
    const QRectF content = QRectF(rect()).adjusted(10, 7, -10, -7);
    const qreal side = chevronSide();
    p.setFont(titleFont());
    p.setPen(tint);
    // The text area stops 5 short of the chevron, the same gap that sizeHint counts.
    p.drawText(content.adjusted(0, 0, -(side + 5), 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    symbols::paint(p, QRectF(content.right() - side, content.center().y() - side / 2, side, side),
                   QStringLiteral("chevron.down"), tint, symbols::strokeForWeight(chevronFont().weight()));
    focusRing::paint(p, this, theme::continuousRoundedRect(QRectF(rect()), look.radius));
}

void MemoriesMenuChip::keyPressEvent(QKeyEvent* event) {
    // The focus ring helper sees the key first; what it declines goes to the base class, which
    // handles Space.
    if (!focusRing::pressOnReturn(this, event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace corvane
