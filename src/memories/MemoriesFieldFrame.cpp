/*
 * Paints a rounded, bordered background for whatever is laid out on the widget, choosing between
 * dark and light colours at each paint; the presets are plain values, so another widget can draw
 * the same look itself.
 */
#include "memories/MemoriesFieldFrame.h"

#include <QPainter>

namespace corvane {

MemoriesFieldFrame::MemoriesFieldFrame(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {}

MemoriesFieldFrame::Look MemoriesFieldFrame::searchField() {
    return {12, theme::white(0.06), theme::black(0.03), theme::white(0.09), theme::black(0.075)};
}

MemoriesFieldFrame::Look MemoriesFieldFrame::menuChip() {
    return {8, theme::white(0.055), QColor(255, 255, 255), theme::white(0.09), theme::black(0.075)};
}

MemoriesFieldFrame::Look MemoriesFieldFrame::editorBox() {
    return {12, theme::white(0.05), QColor(247, 248, 250), theme::white(0.08), theme::black(0.07)};
}

void MemoriesFieldFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = theme::currentScheme() == ColorScheme::Dark;
    // A pen 1 wide straddles its path, so the path runs half a unit inside: at width 100 it goes
    // from 0.5 to 99.5 and the stroke fills 0 to 100 uncut. The radius below shrinks by the same
    // 0.5 to keep the corners parallel.
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(theme::continuousRoundedRect(QRectF(rect()), look_.radius), dark ? look_.fillDark : look_.fillLight);
    p.strokePath(theme::continuousRoundedRect(inner, look_.radius - 0.5),
                 QPen(dark ? look_.borderDark : look_.borderLight, 1));
}

}  // namespace corvane
