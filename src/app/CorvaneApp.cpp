#include "app/CorvaneApp.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

#include "app/AppDelegate.h"
#include "app/MenuBarContent.h"
#include "app/SingleInstance.h"
#include "app/WindowManager.h"
#include "core/AppBus.h"
#include "core/Task.h"
#include "design/UpdaterService.h"
#include "shell/FeedbackWindowController.h"
#include "shell/SessionBridge.h"

namespace corvane {

CorvaneApp::CorvaneApp() : delegate_(std::make_unique<AppDelegate>()) {}

CorvaneApp::~CorvaneApp() {
    if (tray_) tray_->hide();
}

QIcon CorvaneApp::brandMarkImage() {
    static const QIcon icon = [] {
        constexpr int side = 21;
        QIcon result;
        QSvgRenderer renderer(QStringLiteral(":/icons/BrandMark.svg"));
        const QColor tint = QGuiApplication::palette().color(QPalette::WindowText);
        for (const int scale : {1, 2}) {
            QPixmap pixmap(side * scale, side * scale);
            pixmap.fill(Qt::transparent);
            if (renderer.isValid()) {
                QPainter p(&pixmap);
                renderer.render(&p);
                // One colour: the artwork is a mask tinted with the desktop's text colour.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(pixmap.rect(), tint);
            }
            pixmap.setDevicePixelRatio(scale);
            result.addPixmap(pixmap);
        }
        result.setIsMask(true);
        return result;
    }();
    return icon;
}

void CorvaneApp::start() {
    menu_ = std::make_unique<QMenu>();
    MenuBarContent::Actions actions;
    actions.onOpenMain = [] { WindowManager::shared().showMainWindow(); };
    actions.onGrantAccessibility = [] {};
    actions.onOpenSettings = [] {
        WindowManager::shared().showMainWindow();
        AppBus::instance().postOpenSettingsPopup();
    };
    actions.onSendFeedback = [] { FeedbackWindowController::shared().show(FeedbackMode::feedback); };
    actions.onSignIn = [] { WindowManager::shared().showMainWindow(); };
    actions.onSignOut = [] { startTask([]() -> QCoro::Task<> { co_await SessionBridge::shared().signOut(); }); };
    actions.onCheckForUpdates = [] { UpdaterService::shared().checkForUpdates(); };
    actions.onQuit = [this] { quit(); };
    actions.onChooseModelTier = [](ModelTier) {};
    actions.onSignedInStateShown = [](bool) {};
    auto readState = [] {
        MenuBarContent::State state;
        state.signedIn = SessionBridge::shared().isSignedIn();
        state.accessibilityTrusted = QGuiApplication::platformName() == QLatin1String("xcb");
        return state;
    };
    content_ = new MenuBarContent(menu_.get(), std::move(actions), readState, this);
    connect(&SessionBridge::shared(), &SessionBridge::sessionChanged, content_, &MenuBarContent::rebuild,
            Qt::QueuedConnection);

    tray_ = std::make_unique<QSystemTrayIcon>(brandMarkImage());
    tray_->setToolTip(QStringLiteral("Quillory"));
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
    tray_->show();

    connect(qApp, &QCoreApplication::aboutToQuit, delegate_.get(), &AppDelegate::applicationWillTerminate);
    delegate_->applicationDidFinishLaunching();
}

void CorvaneApp::attach(SingleInstance& instance) {
    connect(&instance, &SingleInstance::messageReceived, this, [this](const SingleInstance::Message& message) {
        if (message.kind == SingleInstance::Message::Kind::link) {
            delegate_->handleGetURLEvent(message.link);
        } else {
            delegate_->applicationShouldHandleReopen(WindowManager::shared().isMainWindowVisible());
        }
    });
}

void CorvaneApp::quit() { QCoreApplication::quit(); }

}  // namespace corvane
