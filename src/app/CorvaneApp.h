#pragma once

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace corvane {

class AppDelegate;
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
    // Takes the messages of later launches.
    void attach(SingleInstance& instance);

    // The "BrandMark" artwork as a 21 x 21 monochrome (mask) icon; empty when missing.
    static QIcon brandMarkImage();

    AppDelegate& delegate() { return *delegate_; }
    QSystemTrayIcon& trayIcon() { return *tray_; }
    MenuBarContent& menuContent() { return *content_; }

private:
    void quit();

    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    MenuBarContent* content_ = nullptr;
};

}  // namespace corvane
