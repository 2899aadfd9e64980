#pragma once

#include <QPainterPath>
#include <QWidget>

#include "design/CVButtonStyle.h"
#include "design/Theme.h"

class QPainter;

namespace corvane {

// The glass look is a feature of newer macOS; here every helper takes the look
// built for systems without it.
namespace glass {

// False here: there is no system glass style to take.
bool isGlassAvailable();

// The accent-filled bordered style (the prominent fallback).
CVButtonStyle glassProminentButtonStyle();
// The neutral bordered style.
CVButtonStyle glassButtonStyle();

// The fallback card: the regular material filled in `shape` (translucent when
// the window can be), with a 0.5-point white hairline at 0.12 along its outline.
void paintGlassCardBackground(QPainter& painter, const QPainterPath& shape, const QWidget* widget);
QColor regularMaterial(ColorScheme scheme, bool translucent);

}  // namespace glass
}  // namespace corvane
