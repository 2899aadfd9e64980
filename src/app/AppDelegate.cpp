#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "app/WindowManager.h"
#include "core/Task.h"
#include "core/UserDefaults.h"
#include "shell/RootView.h"
#include "shell/SessionBridge.h"

namespace corvane {
namespace {
QPointer<AppDelegate> sharedDelegate;
}

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate() { sharedDelegate = this; }

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    log_.info(QStringLiteral("Quillory launching"));
    registerMainHotkey();
    registerTransformHotkeys();
    const bool onboarded = UserDefaults::standard().boolValue(QString::fromLatin1(RootView::onboardingCompleteKey), false);
    if (onboarded && SessionBridge::shared().isSignedIn()) return;
    log_.info(QStringLiteral("Opening main window (onboarding or sign-in needed)"));
    WindowManager::shared().showMainWindow();
}

void AppDelegate::applicationWillTerminate() {}

void AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (hasVisibleWindows) return;
    log_.info(QStringLiteral("Reopen with no visible windows; opening main window"));
    WindowManager::shared().showMainWindow();
}

void AppDelegate::handleGetURLEvent(const QString& directObject) {
    const QUrl url(directObject, QUrl::StrictMode);
    if (directObject.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        log_.error(QStringLiteral("URL scheme event missing URL parameter"));
        return;
    }
    QUrl reduced;
    reduced.setScheme(url.scheme());
    reduced.setHost(url.host());
    reduced.setPath(url.path());
    log_.info(QStringLiteral("Received deep link: %1").arg(reduced.toString()));
    QPointer<AppDelegate> self(this);
    startTask([self, url]() -> QCoro::Task<> {
        const auto error = co_await SessionBridge::shared().handleDeepLink(url);
        if (error && self) self->log_.error(QStringLiteral("Magic-link handling failed: %1").arg(*error));
    });
}

void AppDelegate::registerMainHotkey() {}
void AppDelegate::registerTransformHotkeys() {}
void AppDelegate::mainHotkeyHandler() {}

}  // namespace corvane
