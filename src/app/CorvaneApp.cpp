#include "app/CorvaneApp.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include "app/AppDelegate.h"
#include "app/CVMainWindow.h"
#include "app/BrandMarkMasks.h"
#include "app/MenuBarContent.h"
#include "app/SingleInstance.h"
#include "app/WindowManager.h"
#include "account/AccountStore.h"
#include "capture/AccessibilityCapture.h"
#include "capture/HotkeyBinding.h"
#include "capture/MainHotkeyAccess.h"
#include "design/Appearance.h"
#include "design/CVAlert.h"
#include "core/AppBus.h"
#include "core/Task.h"
#include "design/UpdaterService.h"
#include "shell/feedback/FeedbackWindowController.h"
#include "shell/SessionBridge.h"

#include <algorithm>
#include <vector>

namespace corvane {
namespace {
// "Settings…" of the menu and Ctrl+, in the main window.
void openSettingsPopup() {
    WindowManager::shared().showMainWindow();
    AppBus::instance().postOpenSettingsPopup();
}
}  // namespace

CorvaneApp::CorvaneApp() : delegate_(std::make_unique<AppDelegate>()) {}

CorvaneApp::~CorvaneApp() {
    if (tray_) tray_->hide();
}

QIcon CorvaneApp::brandMarkImage() { return brandMarkImage(QGuiApplication::palette().color(QPalette::WindowText)); }

QIcon CorvaneApp::brandMarkImage(const QColor& tint) {
    QIcon result;
    const QRgb colour = tint.rgb();
    for (int i = 0; i < brand_mark::maskCount; ++i) {
        // One colour: the artwork's coverage tinted with the given colour.
        const brand_mark::Mask& mask = brand_mark::masks[i];
        QImage image(mask.pixels, mask.pixels, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < mask.pixels; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const unsigned char* coverage = mask.alpha + y * mask.pixels;
            for (int x = 0; x < mask.pixels; ++x)
                line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), coverage[x]));
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(mask.scale);
        result.addPixmap(pixmap);
    }
    result.setIsMask(true);
    return result;
}

std::optional<bool> CorvaneApp::panelLooksDark(const QImage& area) {
    if (area.isNull() || area.width() * area.height() == 0) return std::nullopt;
    // The median lightness: the mark covers only a small part of its square,
    // so the median is the panel behind it.
    std::vector<int> lightness;
    lightness.reserve(size_t(area.width() * area.height()));
    const QImage rgb = area.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) lightness.push_back(qGray(rgb.pixel(x, y)));
    std::nth_element(lightness.begin(), lightness.begin() + lightness.size() / 2, lightness.end());
    return lightness[lightness.size() / 2] < 128;
}

std::optional<bool> CorvaneApp::desktopPanelIsDark(const QString& currentDesktop) {
    // GNOME Shell's top bar, where its AppIndicator extension shows the
    // icons, is black in the light scheme too. Its Classic mode and GNOME
    // Flashback, which name GNOME after themselves, have light panels.
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto named = [&](QLatin1StringView name) {
        return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
    };
    if (named(QLatin1StringView("GNOME")) && !named(QLatin1StringView("GNOME-Classic")) &&
        !named(QLatin1StringView("GNOME-Flashback")))
        return true;
    return std::nullopt;
}

QColor CorvaneApp::trayTint() const {
    std::optional<bool> dark;
    if (tray_) {
        const QRect where = tray_->geometry();
        QScreen* screen = where.isValid() ? QGuiApplication::screenAt(where.center()) : nullptr;
        if (screen) {
            const QRect local = where.translated(-screen->geometry().topLeft());
            dark = panelLooksDark(screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage());
        }
    }
    // Where the panel cannot be seen (a StatusNotifier host draws the icon
    // itself), a panel known to be dark, else the desktop's colour scheme
    // stands for the panel's.
    if (!dark) dark = desktopPanelIsDark(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!dark) dark = Appearance::instance().systemScheme() == ColorScheme::Dark;
    return *dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1d, 0x1d, 0x1f);
}

void CorvaneApp::refreshTrayIcon() {
    if (!tray_) return;
    const QColor tint = trayTint();
    if (tint == trayTint_) return;
    trayTint_ = tint;
    tray_->setIcon(brandMarkImage(tint));
}

void CorvaneApp::installWindowShortcuts() {
    CVMainWindow* window = WindowManager::shared().mainWindow();
    if (!window || window->property("corvane.trayShortcuts").toBool()) return;
    window->setProperty("corvane.trayShortcuts", true);
    // The tray menu's two shortcuts, for the main window too.
    auto* settings = new QAction(window);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, &openSettingsPopup);
    auto* quit = new QAction(window);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &CorvaneApp::quit);
    window->addAction(settings);
    window->addAction(quit);
    connect(window, &CVMainWindow::closedByUser, this, [this] {
        if (!delegate_->isTrayAvailable()) tellWhereTheAppWent();
    });
}

void CorvaneApp::tellWhereTheAppWent() {
    // Without a tray icon, a closed window leaves nothing on the screen: the
    // user is told the app still runs, how to use it and how to get the
    // window back, and may quit it here instead.
    if (stillRunningNotice_) {
        stillRunningNotice_->raise();
        return;
    }
    auto* box = new CVAlert(
        QStringLiteral("Quillory is still running"),
        QStringLiteral("This desktop has no system tray, so Quillory shows no icon. Select text in any app and press %1 "
                       "to sharpen it. To open this window again, start Quillory again from your applications.")
            .arg(HotkeyBinding::load().displayString()));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(box->addButton(QStringLiteral("&OK"), CVAlert::Role::normal));
    auto* quitButton = box->addButton(QStringLiteral("&Quit Quillory"), CVAlert::Role::destructive);
    connect(quitButton, &QAbstractButton::clicked, this, [this] { quit(); });
    stillRunningNotice_ = box;
    log_.info(QStringLiteral("Main window closed with no system tray; showing how to get it back"));
    box->show();
}

void CorvaneApp::start() {
    menu_ = std::make_unique<QMenu>();
    MenuBarContent::Actions actions;
    actions.onOpenMain = [] { WindowManager::shared().showMainWindow(); };
    // Turns desktop accessibility on, then opens the desktop's settings for it.
    actions.onGrantAccessibility = [] { openAccessibilitySettings(); };
    actions.onOpenSettings = &openSettingsPopup;
    actions.onSendFeedback = [] { FeedbackWindowController::shared().show(FeedbackMode::feedback); };
    actions.onSignIn = [] { WindowManager::shared().showMainWindow(); };
    actions.onSignOut = [] { startTask([]() -> QCoro::Task<> { co_await SessionBridge::shared().signOut(); }); };
    actions.onCheckForUpdates = [] { UpdaterService::shared().checkForUpdates(); };
    actions.onQuit = [this] { quit(); };
    actions.onChangeShortcut = [] {
        WindowManager::shared().showMainWindow();
        AppBus::instance().postOpenShortcutSettings();
    };
    AccountStore& account = AccountStore::shared();
    actions.onChooseModelTier = [&account](ModelTier tier) {
        QPointer<AccountStore> store(&account);
        startTask([store, tier]() -> QCoro::Task<> {
            if (store) co_await store->setModelTier(tier);  // the store shows its own error text
        });
    };
    actions.onSignedInStateShown = [&account](bool signedIn) {
        if (!signedIn) return;
        QPointer<AccountStore> store(&account);
        startTask([store]() -> QCoro::Task<> {
            if (store) co_await store->refreshIfNeeded();
        });
    };
    auto readState = [this, &account] {
        MenuBarContent::State state;
        state.signedIn = SessionBridge::shared().isSignedIn();
        state.accessibilityTrusted = trustCheck_ ? trustCheck_() : isAccessibilityTrusted();
        state.modelTier = account.modelTier();
        state.isSaving = account.isSaving();
        state.inlineError = account.inlineError();
        state.shortcutActive = MainHotkeyAccess::isMainActive();
        state.shortcutText = HotkeyBinding::load().displayString();
        return state;
    };
    content_ = new MenuBarContent(menu_.get(), std::move(actions), readState, this);
    // Each opening asks for the profile again when it is not loaded yet
    // (the store fetches at most once per signed-in user).
    connect(menu_.get(), &QMenu::aboutToShow, this, [&account] {
        if (!SessionBridge::shared().isSignedIn() || account.isProfileLoaded()) return;
        QPointer<AccountStore> store(&account);
        startTask([store]() -> QCoro::Task<> {
            if (store) co_await store->refreshIfNeeded();
        });
    });
    connect(&SessionBridge::shared(), &SessionBridge::sessionChanged, content_, &MenuBarContent::rebuild,
            Qt::QueuedConnection);
    for (auto signal : {&AccountStore::modelTierChanged, &AccountStore::isSavingChanged, &AccountStore::inlineErrorChanged})
        connect(&account, signal, content_, &MenuBarContent::rebuild, Qt::QueuedConnection);
    connect(&AppBus::instance(), &AppBus::mainHotkeyStateChanged, content_, &MenuBarContent::rebuild,
            Qt::QueuedConnection);
    connect(&WindowManager::shared(), &WindowManager::mainWindowShown, this, &CorvaneApp::installWindowShortcuts);

    tray_ = std::make_unique<QSystemTrayIcon>(brandMarkImage(trayTint()));
    tray_->setToolTip(QStringLiteral("Quillory"));
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
    tray_->show();
    // The panel may be dark whatever the app's own appearance: the mark takes
    // the colour that shows on it, checked again when the desktop's scheme
    // changes and whenever the menu opens.
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, &CorvaneApp::refreshTrayIcon);
    connect(menu_.get(), &QMenu::aboutToShow, this, &CorvaneApp::refreshTrayIcon);
    QTimer::singleShot(1000, this, &CorvaneApp::refreshTrayIcon);

    connect(qApp, &QCoreApplication::aboutToQuit, delegate_.get(), &AppDelegate::applicationWillTerminate);
    delegate_->applicationDidFinishLaunching();
}

void CorvaneApp::attach(SingleInstance& instance) {
    connect(&instance, &SingleInstance::messageReceived, this, [this](const SingleInstance::Message& message) {
        if (message.kind == SingleInstance::Message::Kind::link) {
            delegate_->handleGetURLEvent(message.link);
        } else if (message.kind == SingleInstance::Message::Kind::capture) {
            delegate_->desktopShortcutPressed();
        } else {
            delegate_->applicationShouldHandleReopen(WindowManager::shared().isMainWindowVisible());
        }
    });
}

// Ends the event loop without asking windows to close: the panel and the
// feedback window keep their own close for their own buttons, and must not
// hold the app open. What is under way is finished or put back on the way
// out (aboutToQuit).
void CorvaneApp::quit() { QCoreApplication::exit(0); }

}  // namespace corvane
