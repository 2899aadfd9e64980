#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include "core/Log.h"

class QImage;

class QMenu;
class QSystemTrayIcon;

namespace corvane {

class AppDelegate;
class CVAlert;
class MenuBarContent;
class SingleInstance;

// The application: its delegate and the tray icon with its menu.
class CorvaneApp : public QObject {
    Q_OBJECT
public:
    CorvaneApp();
    ~CorvaneApp() override;

    // Starts the tray icon and runs the launch sequence.
    void start();
    // Whether the app may read and drive other applications; by default the
    // X session is asked (set before start).
    void setAccessibilityTrustCheck(std::function<bool()> check) { trustCheck_ = std::move(check); }
    // Takes the messages of later launches.
    void attach(SingleInstance& instance);

    // The "BrandMark" artwork as a 21 x 21 monochrome (mask) icon, at 1x and 2x.
    static QIcon brandMarkImage();
    // The same in one colour.
    static QIcon brandMarkImage(const QColor& tint);
    // Whether a picture of the panel behind the icon is dark; none for an empty picture.
    static std::optional<bool> panelLooksDark(const QImage& area);
    // Whether the panel of the desktop named by XDG_CURRENT_DESKTOP (a
    // colon-separated list) is dark whatever its colour scheme; none where
    // it follows the scheme or is not known.
    static std::optional<bool> desktopPanelIsDark(const QString& currentDesktop);

    AppDelegate& delegate() { return *delegate_; }
    QSystemTrayIcon& trayIcon() { return *tray_; }
    MenuBarContent& menuContent() { return *content_; }

    // Ends the app from any state (tray "Quit Quillory", Ctrl+Q, SIGTERM,
    // SIGINT, SIGHUP).
    static void quit();

private:
    // The mark's colour for the panel it sits on.
    QColor trayTint() const;
    void refreshTrayIcon();
    // Ctrl+Q and Ctrl+, in the main window, and what closing it says.
    void installWindowShortcuts();
    // Tells the user, after the main window closed on a desktop with no tray,
    // that the app still runs and how to reach it.
    void tellWhereTheAppWent();

    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    MenuBarContent* content_ = nullptr;
    QColor trayTint_;
    std::function<bool()> trustCheck_;
    QPointer<CVAlert> stillRunningNotice_;
    Log log_{"app"};
};

}  // namespace corvane
