/*
 * Works out how much larger Qt must draw to match GTK windows and hands it over through the
 * environment. apply reads the X root window's resource text, extraQtScale weighs its Xft.dpi
 * against GDK_SCALE, and the result is written only when GDK_SCALE asks for more.
 */
#include "app/DesktopScale.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace corvane::desktop_scale {

double xftScale(const QByteArray& resources) {
    for (const QByteArray& line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi") continue;
        bool ok = false;
        const double dpi = line.mid(colon + 1).trimmed().toDouble(&ok);
        // A value that is malformed or not positive is passed over, so a later Xft.dpi line can
        // still count.
        if (ok && dpi > 0) return dpi / 96.0;
    }
    return 1.0;
}

std::optional<double> extraQtScale(const QByteArray& resources, const QByteArray& gdkScale, bool qtScaleSet) {
    if (qtScaleSet) return std::nullopt;
    bool ok = false;
    const int gtk = gdkScale.trimmed().toInt(&ok);
    if (!ok || gtk < 2) return std::nullopt;
    const double x = xftScale(resources);
    if (x >= gtk) return std::nullopt;
    // With GDK_SCALE 2 and Xft.dpi 144, x is 1.5 and the result 1.33, which multiplied by 1.5
    // gives 2.
    return gtk / x;
}

void apply() {
    const bool qtScaleSet = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") || qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS");
    const QByteArray gdkScale = qgetenv("GDK_SCALE");
    if (qtScaleSet || gdkScale.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even on failure, and it must still be released.
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen number that DISPLAY names.
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    QByteArray resources;
    if (roots.rem) {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, roots.data->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16), nullptr);
        if (reply) {
            resources = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
            std::free(reply);
        }
    }
    xcb_disconnect(c);
    if (const auto factor = extraQtScale(resources, gdkScale, qtScaleSet)) qputenv("QT_SCALE_FACTOR", QByteArray::number(*factor));
}

}  // namespace corvane::desktop_scale
