#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "design/BrandFont.h"
#include "design/CVText.h"
#include "design/Theme.h"

class QBoxLayout;
class QWidget;

namespace corvane::onboarding {

// The red of error lines, at 90 %.
QColor errorRed(ColorScheme scheme);
// Colour roles of the first-run screens.
CVText::ColorRole accentRole(qreal opacity = 1.0);
CVText::ColorRole secondaryRole(qreal opacity);
CVText::ColorRole fixedRole(const QColor& color);
CVText::ColorRole greenRole();

// `font` with letter tracking in points.
QFont tracked(QFont font, qreal tracking);

// A text in `font` and `role`; maxLines 0 wraps without limit.
CVText* text(const QString& content, const QFont& font, CVText::ColorRole role = CVText::primaryStyle(),
             int maxLines = 1, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A wrapping, centred text block at most `maxWidth` wide.
CVText* centredParagraph(const QString& content, const QFont& font, CVText::ColorRole role, int maxWidth);

// `inner` centred in a full-width row, so a wrapping text gets the height
// its width needs.
QWidget* centred(QWidget* inner);

// A row of key caps, `spacing` apart.
QWidget* keyCapRow(const QStringList& labels, int spacing = 3);

// Box layouts without margins.
QBoxLayout* row(QWidget* owner, int spacing);
QBoxLayout* column(QWidget* owner, int spacing);

}  // namespace corvane::onboarding

namespace corvane::onboarding {
// Fades `widget` in over `ms` (ease-in-out); at once when animations are off.
void fadeIn(QWidget* widget, int ms);
}  // namespace corvane::onboarding

namespace corvane::onboarding {
// A symbol in `color` and a text in 12.5 regular, 7 apart.
QWidget* statusRow(const QString& symbolName, CVText::ColorRole color, const QString& message, CVText** textOut = nullptr);
}  // namespace corvane::onboarding
