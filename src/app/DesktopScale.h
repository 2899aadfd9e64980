#pragma once

#include <QByteArray>

#include <optional>

namespace corvane::desktop_scale {

// The scale Xft.dpi gives in the X resources `resources` (the root window's
// RESOURCE_MANAGER text): dpi / 96, 1 when it is not set.
double xftScale(const QByteArray& resources);

// The factor to hand Qt as QT_SCALE_FACTOR so that the app is as large as
// GTK apps beside it: GTK scales windows by GDK_SCALE (`gdkScale`, a whole
// number), Qt reads only Xft.dpi; where GDK_SCALE asks for more than Xft.dpi
// gives, the rest. Nothing when the user set Qt's own scale (`qtScaleSet`).
std::optional<double> extraQtScale(const QByteArray& resources, const QByteArray& gdkScale, bool qtScaleSet);

// Reads the X resources of $DISPLAY and sets QT_SCALE_FACTOR as above;
// called before the application starts. Does nothing without X11.
void apply();

}  // namespace corvane::desktop_scale
