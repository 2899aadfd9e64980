#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <functional>

class QLabel;
class QPainter;
class QWidget;

namespace corvane {

// The overlay's one door to the shared look: fonts, colours, icons and the
// glass card. Every overlay widget draws through these, so the overlay follows
// the application's appearance.
namespace overlay_style {

enum class Weight { Regular, Medium, Semibold, Bold };

QFont brandFont(double pixelSize, Weight weight = Weight::Regular);
// The measuring font of the slab height (the system face).
QFont systemFont(double pixelSize, Weight weight = Weight::Regular);

bool isDark();
QColor primary();
QColor secondary();
QColor accent();
QColor green();
QColor orange();
QColor withAlpha(QColor color, double opacity);

QPainterPath roundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// Draws the icon of a symbol name centred in `box`, tinted, its outline as
// heavy as text of `weight`.
void paintSymbol(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& tint,
                 Weight weight = Weight::Regular);

// The card behind the slab and the tip pill: a translucent fill in `shape`
// edged by a 0.5-point hairline of white at 12 %.
void paintGlassCard(QPainter& painter, const QPainterPath& shape);

// A label that shows `text` as plain text (never as markup), in `font` and `color`.
// The label keeps `color` up to date: it is asked again after every change
// of the colour scheme.
using ColorFn = std::function<QColor()>;
QLabel* plainLabel(const QString& text, const QFont& font, ColorFn color, QWidget* parent);

// `child` inside a box of its own with the given margins.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom, QWidget* parent);

}  // namespace overlay_style
}  // namespace corvane
