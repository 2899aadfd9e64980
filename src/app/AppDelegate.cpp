#include "app/AppDelegate.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include "app/CaptureCoordinator.h"
#include "app/CaptureEnvironment.h"
#include "app/TimingProbe.h"
#include "app/WindowManager.h"
#include "account/AuthClient.h"
#include "capture/AccessibilityCapture.h"
#include "capture/ImprovementCache.h"
#include "capture/MainHotkeyAccess.h"
#include "capture/TransformStore.h"
#include "core/BuildConfig.h"
#include "core/Task.h"
#include "core/UserDefaults.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/UpdaterService.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/ResizeHandleOverlay.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"
#include "shell/RootView.h"
#include "shell/SessionBridge.h"

namespace corvane {
namespace {
QPointer<AppDelegate> sharedDelegate;

CaptureCoordinator::TransformInfo infoOf(const Transform& transform) {
    return CaptureCoordinator::TransformInfo{transform.id, transform.name, transform.instruction};
}
}  // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate()
    : overlay_(std::make_unique<OverlayWindowController>()), tip_(std::make_unique<TipWindowController>()) {
    coordinator_ = std::make_unique<CaptureCoordinator>(makeCaptureEnvironment(*overlay_, *tip_));
    overlay_->openSignIn = [] { WindowManager::shared().showMainWindow(); };
    overlay_->openAccessibilitySettings = [] { openAccessibilitySettings(); };
    if (TimingProbe::enabled()) {
        connect(coordinator_.get(), &CaptureCoordinator::milestone, this, [this](const QString& name) {
            auto& probe = TimingProbe::shared();
            if (name == QLatin1String("overlay-shown")) {
                probe.markNextPaint(overlay_->panel(), QStringLiteral("overlay-painted"));
            } else if (name == QLatin1String("result-shown")) {
                probe.mark(QStringLiteral("result-received"));
                probe.markNextPaint(overlay_->panel(), QStringLiteral("result-painted"));
            } else {
                probe.mark(name);
            }
        });
    }
    const double watchdog = qEnvironmentVariable("QUILLORY_WATCHDOG_SECONDS").toDouble();
    if (watchdog > 0) coordinator_->setWatchdogDeadline(watchdog);
    // Answers cached for one account are never shown to another.
    ImprovementCache::shared().clearWhenAccountChanges(AuthClient::shared());
    UpdaterService::shared().start();
    QPointer<AppDelegate> self(this);
    MainHotkeyAccess::rebind = [self](const HotkeyBinding& binding) -> std::optional<QString> {
        if (!self) return QStringLiteral("Couldn't register that shortcut.");
        return self->rebindHotkey(binding);
    };
    MainHotkeyAccess::suspend = [self] {
        if (self) self->hotkey_.unregister();
    };
    MainHotkeyAccess::resume = [self] {
        if (self) self->registerMainHotkey();
    };
    sharedDelegate = this;
}

AppDelegate::~AppDelegate() { applicationWillTerminate(); }

void AppDelegate::applicationDidFinishLaunching() {
    log_.info(QStringLiteral("Quillory launching"));
    registerAppFonts();
    AppearancePreference::apply(AppearancePreference::load());
    requestAccessibilityTrust();
    registerMainHotkey();
    registerTransformHotkeys();
    decideMainWindow();
    reportAddressProblems();
}

void AppDelegate::reportAddressProblems() {
    const QStringList problems = BuildConfig::addressProblems();
    if (problems.isEmpty()) return;
    for (const QString& problem : problems) log_.error(problem);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillory"), problems.join(QStringLiteral("\n\n")));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The main window may open on a later turn of the event loop; stay in front of it.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

void AppDelegate::decideMainWindow() {
    const bool onboarded =
        UserDefaults::standard().boolValue(QString::fromLatin1(RootView::onboardingCompleteKey), false);
    if (onboarded && SessionBridge::shared().isSignedIn()) return;
    log_.info(QStringLiteral("Opening main window (onboarding or sign-in needed)"));
    WindowManager::shared().showMainWindow();
}

void AppDelegate::applicationWillTerminate() {
    hotkey_.unregister();
    for (auto& [id, service] : transformHotkeys_) service->unregister();
}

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

void AppDelegate::mainHotkeyHandler() {
    TimingProbe::shared().mark(QStringLiteral("hotkey"));
    coordinator_->handleHotkey(std::nullopt);
}

void AppDelegate::registerMainHotkey() {
    const HotkeyBinding binding = HotkeyBinding::load();
    QPointer<AppDelegate> self(this);
    const auto result = hotkey_.registerHotkey(binding.keyCode, binding.modifiers, [self] {
        if (self) self->mainHotkeyHandler();
    });
    if (!result) log_.error(QStringLiteral("Failed to register hotkey: %1").arg(result.error().description()));
    else log_.info(QStringLiteral("Registered hotkey %1").arg(binding.displayString()));
}

void AppDelegate::registerTransformHotkeys() {
    for (auto& [id, service] : transformHotkeys_) service->unregister();
    transformHotkeys_.clear();
    QPointer<AppDelegate> self(this);
    for (const Transform& transform : TransformStore::shared().shortcutTransforms()) {
        if (!transform.shortcut) continue;
        const HotkeyBinding shortcut = *transform.shortcut;
        auto service = std::make_unique<HotkeyService>();
        const auto info = infoOf(transform);
        const auto result = service->registerHotkey(shortcut.keyCode, shortcut.modifiers, [self, info] {
            if (self) self->coordinator_->handleHotkey(info);
        });
        if (!result) {
            log_.error(QStringLiteral("Transform hotkey %1 failed: %2")
                           .arg(shortcut.displayString(), result.error().description()));
            continue;
        }
        transformHotkeys_[transform.id] = std::move(service);
        log_.info(QStringLiteral("Registered transform hotkey %1 \u2192 %2").arg(shortcut.displayString(), transform.name));
    }
}

std::optional<QString> AppDelegate::rebindHotkey(const HotkeyBinding& binding) {
    QPointer<AppDelegate> self(this);
    const auto result = hotkey_.registerHotkey(binding.keyCode, binding.modifiers, [self] {
        if (self) self->mainHotkeyHandler();
    });
    if (!result) {
        log_.error(QStringLiteral("Re-register failed: %1").arg(result.error().description()));
        return QStringLiteral("Couldn't register that shortcut. It may be reserved by your desktop or already used by "
                              "another app. Choose another combo, or quit the app that owns it and try again.");
    }
    log_.info(QStringLiteral("Rebound hotkey to %1").arg(binding.displayString()));
    return std::nullopt;
}

}  // namespace corvane
