/*
 * Fixes the thickness at 1, leaves the length to the layout, and looks up the divider colour at
 * each paint to follow the scheme.
 */
#include "shell/widgets/Hairline.h"

#include <QPainter>

#include "shell/widgets/ShellStyle.h"

namespace corvane {

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Vertical) setFixedWidth(1);
    else setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), ShellStyle::divider(theme::currentScheme()));
}

}  // namespace corvane
