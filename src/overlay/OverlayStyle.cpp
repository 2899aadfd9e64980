/*
 * Forwards the overlay's requests for fonts, colours, shapes and icons to the shared design code,
 * translating the overlay's own weights on the way. Colours are looked up for the scheme in force
 * at each call, so a stored colour does not follow a later change; ask again when painting.
 */
#include "overlay/OverlayStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Appearance.h"
#include "design/BrandFont.h"
#include "design/GlassStyle.h"
#include "design/SymbolIcons.h"
#include "design/Theme.h"

namespace corvane::overlay_style {

namespace {
FontWeight designWeight(Weight w) {
    switch (w) {
    case Weight::Regular: return FontWeight::Regular;
    case Weight::Medium: return FontWeight::Medium;
    case Weight::Semibold: return FontWeight::Semibold;
    case Weight::Bold: return FontWeight::Bold;
    }
    return FontWeight::Regular;
}
ColorScheme scheme() { return theme::currentScheme(); }
}  // namespace

QFont systemFont(double pixelSize, Weight weight) { return corvane::systemFont(pixelSize, designWeight(weight)); }
QFont brandFont(double pixelSize, Weight weight) { return corvane::brandFont(pixelSize, designWeight(weight)); }

bool isDark() { return scheme() == ColorScheme::Dark; }
QColor primary() { return theme::primary(scheme()); }
QColor secondary() { return theme::secondary(scheme()); }
QColor accent() { return theme::accent(scheme()); }
QColor green() { return theme::systemGreen(scheme()); }
// Takes no scheme, so it is the same in light and dark.
QColor orange() { return theme::systemOrange(); }
QColor withAlpha(QColor color, double opacity) { return theme::withOpacity(color, opacity); }

QPainterPath roundedRect(const QRectF& rect, double radius) { return theme::continuousRoundedRect(rect, radius); }
QPainterPath capsule(const QRectF& rect) { return theme::capsule(rect); }

void paintSymbol(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& tint, Weight weight) {
    // The weight passes through two conversions, overlay to design and design to Qt, before it
    // becomes a stroke.
    symbols::paint(painter, box, symbolName, tint, symbols::strokeForWeight(qtWeight(designWeight(weight))));
}

void paintGlassCard(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The cast gives null when the painter draws on something other than a widget, such as a
    // pixmap.
    glass::paintGlassCardBackground(painter, shape, dynamic_cast<const QWidget*>(painter.device()));
    painter.restore();
}

QLabel* plainLabel(const QString& text, const QFont& font, ColorFn color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    // The scheme argument is ignored because color() looks the scheme up itself. The callback
    // holds its own copy of color, so whatever that function refers to must live as long as the
    // label.
    Appearance::follow(label, [label, color](ColorScheme) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color());
        label->setPalette(pal);
    });
    return label;
}

QWidget* padded(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(0);
    // The box takes over the child, which is then deleted with it.
    child->setParent(box);
    l->addWidget(child);
    return box;
}

}  // namespace corvane::overlay_style
