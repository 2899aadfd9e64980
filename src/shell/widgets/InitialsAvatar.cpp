/*
 * Paints initials over a gradient circle of fixed size and lets mouse events through to what lies
 * beneath. The accent is looked up at each paint, so a repaint picks up a changed scheme.
 */
#include "shell/widgets/InitialsAvatar.h"

#include <QLinearGradient>
#include <QPainter>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

InitialsAvatar::InitialsAvatar(int diameter, qreal fontSize, QWidget* parent) : QWidget(parent), fontSize_(fontSize) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InitialsAvatar::setInitials(const QString& initials) {
    // Callers may set the same initials repeatedly; only a real change costs a repaint.
    if (initials == initials_) return;
    initials_ = initials;
    update();
}

void InitialsAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = theme::accent(theme::currentScheme());
    // The one-colour gradient: a little lighter at the top, the accent below.
    QLinearGradient gradient(0, 0, 0, height());
    // A factor of 118 raises the colour's HSV value by 18 %, for example from 200 to 236.
    gradient.setColorAt(0, accent.lighter(118));
    gradient.setColorAt(1, accent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(rect()));
    // The circle was drawn without a pen, and text needs one.
    painter.setPen(Qt::white);
    painter.setFont(brandFont(fontSize_, FontWeight::Semibold));
    painter.drawText(rect(), Qt::AlignCenter, initials_);
}

}  // namespace corvane
