#include "app/AppDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include "app/CaptureCoordinator.h"
#include "app/FocusWarmUp.h"
#include "app/CaptureEnvironment.h"
#include "app/SignInLinkDialogs.h"
#include "app/TimingProbe.h"
#include "app/WindowManager.h"
#include "account/AuthClient.h"
#include "capture/AccessibilityCapture.h"
#include "capture/DesktopHotkey.h"
#include "capture/ImprovementCache.h"
#include "capture/MainHotkeyAccess.h"
#include "capture/TransformStore.h"
#include "core/AppBus.h"
#include "core/BuildConfig.h"
#include "core/Task.h"
#include "core/UserDefaults.h"
#include "design/AppearancePreference.h"
#include "design/CVAlert.h"
#include "design/CVLogoMark.h"
#include "design/BrandFont.h"
#include "design/UpdaterService.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/ResizeHandleOverlay.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"
#include "platform/Clipboard.h"
#include "platform/HeapRelease.h"
#include "platform/WaylandDesktop.h"
#include "shell/RootView.h"
#include "shell/SessionBridge.h"

namespace corvane {
namespace {

// After the closing panel's views were deleted (later on the event loop).
constexpr int heapReleaseAfterClose = 1000;  // ms
// After the launch, once the tray icon is up.
constexpr int readyAfterLaunch = 500;  // ms

QPointer<AppDelegate> sharedDelegate;

CaptureCoordinator::TransformInfo infoOf(const Transform& transform) {
    return CaptureCoordinator::TransformInfo{transform.id, transform.name, transform.instruction};
}
}  // namespace

AppDelegate* AppDelegate::shared() { return sharedDelegate; }

AppDelegate::AppDelegate()
    : overlay_(std::make_unique<OverlayWindowController>()), tip_(std::make_unique<TipWindowController>()) {
    coordinator_ = std::make_unique<CaptureCoordinator>(makeCaptureEnvironment(*overlay_, *tip_));
    // On quit the clipboard a capture borrowed goes back before what we own
    // is handed to the clipboard manager.
    connect(&platform::Clipboard::instance(), &platform::Clipboard::quitting, coordinator_.get(),
            &CaptureCoordinator::applicationWillTerminate);
    warmUp_ = std::make_unique<FocusWarmUp>(
        *overlay_, [this] { return coordinator_->inFlight() || overlay_->isShown(); },
        // The first press should not pay for opening the answer cache.
        [] { ImprovementCache::shared().prepare(); });
    if (const auto desktop = platform::waylandDesktop(); desktop != platform::WaylandDesktop::none) {
        // The desktop's shortcut runs the forwarder installed beside the app.
        desktopHotkey_ = std::make_unique<DesktopHotkey>(
            desktop, QCoreApplication::applicationDirPath() + QStringLiteral("/quillory-capture"));
        connect(desktopHotkey_.get(), &DesktopHotkey::pressed, this, &AppDelegate::mainHotkeyHandler);
        // The recorder and the first run's practice wait for these keys in
        // our own window, but the desktop took them first: they get them as
        // the key press it was.
        connect(desktopHotkey_.get(), &DesktopHotkey::pressedWhilePaused, this, [] {
            const HotkeyBinding binding = HotkeyBinding::load();
            QWidget* focus = QApplication::focusWidget();
            const auto combination = platform::qtKeyCombination(binding.keyCode, binding.modifiers);
            if (!focus || !combination) return;
            const int key = *combination & ~int(Qt::KeyboardModifierMask);
            const auto modifiers = Qt::KeyboardModifiers(*combination & int(Qt::KeyboardModifierMask));
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, modifiers));
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
        });
    }
    overlay_->openSignIn = [] { WindowManager::shared().showMainWindow(); };
    overlay_->openAccessibilitySettings = [] { openAccessibilitySettings(); };
    if (TimingProbe::enabled()) {
        connect(coordinator_.get(), &CaptureCoordinator::milestone, this, [this](const QString& name) {
            auto& probe = TimingProbe::shared();
            if (name == QLatin1String("overlay-shown")) {
                // The panel built and asked to show; its paints follow.
                probe.mark(name);
                probe.markNextPaint(overlay_->panel(), QStringLiteral("overlay-painted"));
                // The first frame in which the slab can be seen (its entry
                // fades it in from nothing).
                QPointer<OverlayWindowController> overlay(overlay_.get());
                probe.markNextPaint(overlay_->panel(), QStringLiteral("first-visible"), [overlay] {
                    const OverlayView* view = overlay ? overlay->hostingView() : nullptr;
                    return view && view->presentation() > 0;
                });
            } else if (name == QLatin1String("result-shown")) {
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
    // Answers that cannot be kept are one more thing that cannot be saved.
    ImprovementCache::shared().setWriteFailureHandler(
        [] { WindowManager::shared().postNotice(MainWindowNotices::Kind::settingsNotSaved); });
    UpdaterService::shared().start();
    heapRelease_.setSingleShot(true);
    connect(&heapRelease_, &QTimer::timeout, this, [this] {
        overlay_->releaseClosedPanel();
        // The answer cache's pages too, on its own thread; the heap is
        // trimmed once they are back.
        startTask([]() -> QCoro::Task<> {
            co_await ImprovementCache::shared().releaseMemory();
            platform::releaseFreeHeap();
        });
    });
    connect(overlay_.get(), &OverlayWindowController::hidden, this, [this] { heapRelease_.start(heapReleaseAfterClose); });
    QPointer<AppDelegate> self(this);
    MainHotkeyAccess::rebind = [self](const HotkeyBinding& binding) -> std::optional<QString> {
        if (!self) return QStringLiteral("Couldn't register that shortcut.");
        return self->rebindHotkey(binding);
    };
    MainHotkeyAccess::suspend = [self] {
        if (!self) return;
        if (self->desktopHotkey_) self->desktopHotkey_->setPaused(true);
        else self->hotkey_.unregister();
    };
    MainHotkeyAccess::resume = [self] {
        if (!self) return;
        if (self->desktopHotkey_) self->desktopHotkey_->setPaused(false);
        else self->registerMainHotkey();
    };

    MainHotkeyAccess::isActive = [self] { return !self || self->isMainHotkeyActive(); };
    AuthClient::shared().setUnrequestedLinkConfirmation([self](std::optional<QString> email) -> QCoro::Task<bool> {
        if (!self) co_return false;
        co_return co_await self->confirmUnrequestedLink(std::move(email));
    });
    sharedDelegate = this;
}

AppDelegate::~AppDelegate() { applicationWillTerminate(); }

void AppDelegate::applicationDidFinishLaunching() {
    log_.info(QStringLiteral("Quillory launching"));
    registerAppFontsOnFirstUse();
    CVLogoMark::setApplicationIconWithFirstWindow();
    AppearancePreference::apply(AppearancePreference::load());
    requestAccessibilityTrust();
    registerMainHotkey();
    registerTransformHotkeys();
    decideMainWindow();
    reportAddressProblems();
    // Once the launch is done (the tray icon is up): what the first press
    // would otherwise wait for, out of sight.
    QTimer::singleShot(0, overlay_.get(), &OverlayWindowController::prepare);
    warmUp_->start();
    // The first press may come with nothing focused or pressed since the
    // launch; it should not wait longer than a later one. Readied after the
    // tray icon is up and the session is restored (or known absent), so
    // neither waits for it.
    QTimer::singleShot(readyAfterLaunch, warmUp_.get(), [this] {
        auto& auth = AuthClient::shared();
        if (auth.isRestoreDone())
            warmUp_->readyAtLaunch();
        else
            connect(&auth, &AuthClient::restoreFinished, warmUp_.get(), &FocusWarmUp::readyAtLaunch,
                    Qt::SingleShotConnection);
    });
}

void AppDelegate::reportAddressProblems() {
    const QStringList problems = BuildConfig::addressProblems();
    if (problems.isEmpty()) return;
    for (const QString& problem : problems) log_.error(problem);
    auto* box = new CVAlert(QStringLiteral("Quillory"), problems.join(QStringLiteral("\n\n")));
    box->setDefaultButton(box->addButton(QStringLiteral("&OK"), CVAlert::Role::cancel));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // The main window may open on a later turn of the event loop; stay in front of it.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
}

void AppDelegate::decideMainWindow() {
    // Whether someone is signed in is known once the keychain has answered,
    // which may wait for the user to unlock the keyring.
    auto& auth = AuthClient::shared();
    if (!auth.isSessionLoaded()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(&auth, &AuthClient::sessionLoaded, this, [this, once] {
            disconnect(*once);
            decideMainWindow();
        });
        return;
    }
    const bool onboarded =
        UserDefaults::standard().boolValue(QString::fromLatin1(RootView::onboardingCompleteKey), false);
    if (!onboarded || !SessionBridge::shared().isSignedIn()) {
        log_.info(QStringLiteral("Opening main window (onboarding or sign-in needed)"));
        WindowManager::shared().showMainWindow();
        return;
    }
    // Without a tray host (stock GNOME) the app would wait where nobody can
    // see it: the launch opens the main window instead.
    if (isTrayAvailable()) return;
    log_.info(QStringLiteral("Opening main window (no system tray)"));
    WindowManager::shared().showMainWindow();
}

bool AppDelegate::isTrayAvailable() const {
    return trayAvailable_ ? trayAvailable_() : QSystemTrayIcon::isSystemTrayAvailable();
}

void AppDelegate::applicationWillTerminate() {
    hotkey_.unregister();
    if (desktopHotkey_) desktopHotkey_->release();
    for (auto& [id, service] : transformHotkeys_) service->unregister();
}

void AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    // A window that is open but covered or minimised comes forward as well:
    // launching the app again is how the user asks for it.
    if (!hasVisibleWindows) log_.info(QStringLiteral("Reopen with no visible windows; opening main window"));
    WindowManager::shared().showMainWindow();
}

void AppDelegate::handleGetURLEvent(const QString& directObject) {
    const QUrl url(directObject, QUrl::StrictMode);
    if (directObject.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        log_.error(QStringLiteral("URL scheme event missing URL parameter"));
        // Something was opened with the app that is no link at all (a link
        // cut short by a mail program, say): the user still gets an answer.
        if (!directObject.trimmed().isEmpty()) showLinkRefusal(AuthError::malformedCallback().description());
        return;
    }
    QUrl reduced;
    reduced.setScheme(url.scheme());
    reduced.setHost(url.host());
    reduced.setPath(url.path());
    log_.info(QStringLiteral("Received deep link: %1").arg(reduced.toString()));
    QPointer<AppDelegate> self(this);
    startTask([self, url]() -> QCoro::Task<> {
        const auto result = co_await AuthClient::shared().handleDeepLink(url);
        if (result || !self) co_return;
        self->log_.error(QStringLiteral("Magic-link handling failed: %1").arg(result.error().description()));
        // The user opened the link and waits for something to happen: say
        // why nothing did. A link the user just declined needs no answer.
        const auto* own = result.error().get<AuthError>();
        if (own && own->kind() == AuthError::Kind::declined) co_return;
        // An old link whose session the backend has let go: what helps is a
        // new link, not the backend's own words.
        const auto* backend = result.error().get<AuthBackendError>();
        if (backend && backend->isSessionMissing())
            self->showLinkRefusal(AuthError::malformedCallback().description());
        else
            self->showLinkRefusal(result.error().description());
    });
}

void AppDelegate::showLinkRefusal(const QString& text) {
    WindowManager& windows = WindowManager::shared();
    windows.showMainWindow();
    auto* root = windows.mainWindow() ? windows.mainWindow()->findChild<RootView*>() : nullptr;
    // Signed out, the sign-in screen has a place for errors; anywhere else
    // the text comes over the window.
    if (root && root->screen() == RootView::Screen::signIn && !SessionBridge::shared().isSignedIn()) {
        AppBus::instance().postSignInLinkRefused(text);
        return;
    }
    SignInLinkDialogs::showRefusal(windows.mainWindow(), text);
}

QCoro::Task<bool> AppDelegate::confirmUnrequestedLink(std::optional<QString> email) {
    WindowManager& windows = WindowManager::shared();
    windows.showMainWindow();
    co_return co_await SignInLinkDialogs::confirmUnrequestedLink(windows.mainWindow(), std::move(email));
}

void AppDelegate::mainHotkeyHandler() {
    TimingProbe::shared().mark(QStringLiteral("hotkey"));
    coordinator_->handleHotkey(std::nullopt);
}

void AppDelegate::desktopShortcutPressed() {
    if (desktopHotkey_) desktopHotkey_->press();
    else log_.info(QStringLiteral("A desktop shortcut press on X11, where the app's own hotkey listens; ignored"));
}

void AppDelegate::registerMainHotkey() {
    const HotkeyBinding binding = HotkeyBinding::load();
    if (desktopHotkey_) {
        const auto problem = desktopHotkey_->adopt(binding);
        if (problem) log_.info(QStringLiteral("Desktop shortcut %1 not active: %2").arg(binding.displayString(), *problem));
        setMainHotkeyActive(!problem);
        AppBus::instance().postMainHotkeyStateChanged();
        return;
    }
    QPointer<AppDelegate> self(this);
    const auto result = hotkey_.registerHotkey(binding.keyCode, binding.modifiers, [self] {
        if (self) self->mainHotkeyHandler();
    });
    if (!result) log_.error(QStringLiteral("Failed to register hotkey: %1").arg(result.error().description()));
    else log_.info(QStringLiteral("Registered hotkey %1").arg(binding.displayString()));
    setMainHotkeyActive(result.has_value());
}

void AppDelegate::setMainHotkeyActive(bool active) {
    if (mainHotkeyActive_ == active) return;
    mainHotkeyActive_ = active;
    AppBus::instance().postMainHotkeyStateChanged();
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
    if (desktopHotkey_) {
        auto problem = desktopHotkey_->set(binding);
        if (problem) return problem;
        log_.info(QStringLiteral("Desktop shortcut set to %1").arg(binding.displayString()));
        setMainHotkeyActive(true);
        return std::nullopt;
    }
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
    setMainHotkeyActive(true);
    return std::nullopt;
}

}  // namespace corvane
