#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QPalette>

#include <functional>
#include <optional>

#include "design/Theme.h"

class QDBusPendingCallWatcher;

namespace corvane {

// The application's light or dark look. The app runs the Fusion style with our
// own two palettes. While no scheme is forced (the "system" appearance) it
// follows the desktop's colour scheme, read from the XDG desktop portal
// (org.freedesktop.appearance color-scheme) and kept up to date through its
// change signal; light while the desktop states no preference or has no portal.
//
// Components read scheme() each time they paint; a change repaints every widget.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& instance();

    ColorScheme scheme() const;
    std::optional<ColorScheme> forcedScheme() const { return forced_; }
    ColorScheme systemScheme() const { return system_; }

    // A forced scheme (light or dark), or none to follow the desktop.
    void setForcedScheme(std::optional<ColorScheme> scheme);
    // What the desktop prefers; the portal listener calls this.
    void setSystemScheme(ColorScheme scheme);

    // Installs the Fusion style and the palette of the current scheme on the
    // application (idempotent), and starts following the portal setting.
    void install();

    static QPalette palette(ColorScheme scheme);

    // Runs `apply` with the current scheme now and again after every change
    // while `context` lives: for colours a widget keeps (palettes, style
    // settings) rather than reads when it paints.
    static void follow(QObject* context, std::function<void(ColorScheme)> apply);

    // Maps the portal's color-scheme value: 1 prefers dark, 2 prefers light,
    // anything else (0: no preference) is light.
    static ColorScheme schemeFromPortalValue(uint value);

Q_SIGNALS:
    void schemeChanged(corvane::ColorScheme scheme);

private Q_SLOTS:
    // The portal's SettingChanged(group, key, value). It takes the whole
    // message: the bus refuses a slot with a variant argument.
    void onPortalSettingChanged(const QDBusMessage& message);

private:
    Appearance();
    void followPortal();
    void readPortal(const char* method);
    void onPortalRead(QDBusPendingCallWatcher* watcher, bool readOne);
    void refresh(ColorScheme before);
    void applyPalette();

    std::optional<ColorScheme> forced_;
    ColorScheme system_ = ColorScheme::Light;
    bool installed_ = false;
    bool following_ = false;
};

}  // namespace corvane
