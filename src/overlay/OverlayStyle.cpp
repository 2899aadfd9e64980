#include "overlay/OverlayStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace corvane::overlay_style {

static QFont::Weight qtWeight(Weight w) {
    switch (w) {
    case Weight::Regular: return QFont::Normal;
    case Weight::Medium: return QFont::Medium;
    case Weight::Semibold: return QFont::DemiBold;
    case Weight::Bold: return QFont::Bold;
    }
    return QFont::Normal;
}

QFont systemFont(double pixelSize, Weight weight) {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(qtWeight(weight));
    return f;
}

QFont brandFont(double pixelSize, Weight weight) { return systemFont(pixelSize, weight); }

bool isDark() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

QColor primary() { return isDark() ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 217); }
QColor secondary() { return isDark() ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153); }
QColor accent() { return isDark() ? QColor(10, 132, 255) : QColor(0, 122, 255); }
QColor green() { return isDark() ? QColor(48, 209, 88) : QColor(52, 199, 89); }
QColor orange() { return QColor(255, 149, 0); }

QColor withAlpha(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath p;
    p.addRoundedRect(rect, radius, radius);
    return p;
}

QPainterPath capsule(const QRectF& rect) {
    const double r = std::min(rect.width(), rect.height()) / 2;
    return roundedRect(rect, r);
}

void paintSymbol(QPainter& painter, const QRectF& box, const QString&, const QColor& tint) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const double s = std::min(box.width(), box.height()) * 0.6;
    painter.drawEllipse(QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s));
    painter.restore();
}

void paintGlassCard(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, isDark() ? QColor(40, 40, 44, 235) : QColor(246, 246, 248, 240));
    QPen pen(QColor(255, 255, 255, int(0.12 * 255)));
    pen.setWidthF(0.5);
    painter.strokePath(shape, pen);
    painter.restore();
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

}  // namespace corvane::overlay_style
