#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace corvane {

// The app's icons, looked up by the macOS symbol name the screens use
// ("doc.on.doc", "checkmark"). They are one open-licensed SVG set in
// resources/icons, tinted with the caller's colour when drawn.
namespace symbols {

// The resource path of the icon for `symbolName`; empty when there is none.
QString resourcePath(const QString& symbolName);
bool has(const QString& symbolName);
QStringList names();

// The side of the square an icon takes next to text of `fontPixelSize`.
qreal boxSize(qreal fontPixelSize);

// The outline width (in the set's 24-unit grid) that matches a font weight,
// so symbols next to bold text are drawn bolder.
qreal strokeForWeight(int qtFontWeight);

// Draws the icon centred in `box` (as large as fits), in `tint`.
void paint(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& tint, qreal stroke = 2.0);
// The icon as a pixmap of `side` logical pixels at `devicePixelRatio`.
QPixmap pixmap(const QString& symbolName, qreal side, const QColor& tint, qreal devicePixelRatio = 1.0,
               qreal stroke = 2.0);
QIcon icon(const QString& symbolName, const QColor& tint, qreal side = 16);

}  // namespace symbols
}  // namespace corvane
