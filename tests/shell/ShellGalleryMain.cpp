/*
 * Walks the signed-in window through a fixed series of states and saves a picture of each,
 * returning 0 only if all were written. main() builds from the bottom up: environment, fixture
 * service, stored session, then the client and stores that use them. Those stores are shared by
 * both appearances, while the widgets are built anew for each. Every state goes through render(),
 * and a menu or layer opened for one picture is closed before the next that should not show it.
 */
#include <QCoroTask>
// quillory-shell-gallery: draws the signed-in shell, its popovers, the
// settings popup and the account pages, light and dark, into PNG files.
//   quillory-shell-gallery [output-folder]
// The session lives in memory; the profile, summary and memories come from
// the fixture service on loopback.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include "GalleryApp.h"
#include "FixtureService.h"
#include "MemoryKeychain.h"
#include "QtTestSupport.h"
#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"
#include "data/HistoryViewModel.h"
#include "data/MemoriesStore.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/Theme.h"
#include "shell/settings/AccountSettingsForm.h"
#include "shell/settings/CVAccountView.h"
#include "shell/settings/CVSettingsView.h"
#include "shell/MainShellView.h"
#include "shell/settings/SettingsPopup.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

// Shows the widget, lets it settle and saves it. The widget stays visible, so the caller hides it
// when done.
bool render(QWidget* widget, const QString& path) {
    widget->show();
    // The condition is never true, so this simply runs the event loop for the full 250 ms; its
    // result is of no interest.
    test::waitUntil([] { return false; }, 250);  // let loads and layouts settle
    // Objects passed to deleteLater() may outlive an event loop nested like the one above, so
    // their deletion is forced before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // closed layers
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, so that anything connecting to the session bus
    // finds an address that leads nowhere instead of the user's desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-gallery");
    test::GalleryApp gallery(argc, argv, u"shell-gallery"_s);
    const QString out = gallery.folder();

    FixtureService fixture;
    // The address is known only once the fixture exists, and has to be set before the clients
    // below are built.
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    const QString email = u"ada.lovelace@example.com"_s;
    // The id is derived from the address and used for the profile row, the tokens and the stores,
    // which must all mean the same user.
    const QString user = test::routes::fixtureUserId(email);
    auto row = test::routes::cannedProfileRow(user);
    row.insert(u"display_name"_s, u"Ada Lovelace"_s);
    fixture.script("GET", "/api/profiles_user", FixtureService::json(200, QJsonObject{{u"profiles_user"_s, row}}));

    test::MemoryKeychain keychain;
    StoredSession session;
    session.userId = user;
    session.email = email;
    // Seconds since the epoch, one hour ahead, so the session does not run out while drawing. The
    // access token is minted with the same expiry.
    session.expiresAt = double(QDateTime::currentSecsSinceEpoch()) + 3600;
    session.accessToken = test::routes::mintAccessToken(user, email, qint64(*session.expiresAt));
    session.refreshToken = test::routes::mintRefreshToken(user, email);
    // Saved to the end before AuthClient is given the keychain, so the session is there whenever
    // the client looks.
    QCoro::waitFor(keychain.save(session));
    AuthClient auth(keychain, {fixture.baseUrl(), u"gallery-key"_s});
    auth.installAsAccessTokenProvider();
    // Preferences go to a file in the gallery's own home, apart from the standard defaults.
    UserDefaults defaults(gallery.home() + u"/prefs.ini"_s);
    AccountStore account(std::nullopt, defaults, &auth);
    MemoriesStore memories(defaults, [user] { return user; });
    HistoryViewModel history({[user]() -> std::optional<QString> { return user; },
                              [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> { co_return true; }},
                             defaults);

    bool ok = true;
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        AppearancePreference::apply(preference);
        // Lets events queued by the change of appearance run before the new widgets are built.
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();
        const auto file = [&](const QString& name) { return out + u"/%1-%2.png"_s.arg(name, scheme); };

        MainShellView shell(history, {auth, account, memories, {}});
        shell.resize(1100, 720);
        // `&=` still calls render() after an earlier failure, so one unwritten file does not stop
        // the others.
        ok &= render(&shell, file(u"shell"_s));
        shell.toggleAccountMenu();
        ok &= render(&shell, file(u"shell-account-popover"_s));
        // Each toggle is undone after its picture; otherwise this popover's state would carry over
        // into the next one.
        shell.toggleAccountMenu();
        shell.toggleBellMenu();
        ok &= render(&shell, file(u"shell-bell-popover"_s));
        shell.toggleBellMenu();
        shell.toggleSidebar();
        ok &= render(&shell, file(u"shell-collapsed"_s));
        shell.toggleSidebar();
        shell.openSettings(SettingsSection::account);
        ok &= render(&shell, file(u"shell-settings"_s));
        // The smallest window: the popup gives up room but stays whole and centred.
        shell.resize(shell.minimumSize());
        ok &= render(&shell, file(u"shell-settings-smallest-window"_s));
        // Back to the usual size, so the later pictures match the first ones.
        shell.resize(1100, 720);
        shell.dismissSettings();
        // The keyboard's focus ring, here on the bell.
        shell.bellButton()->setFocus(Qt::TabFocusReason);
        ok &= render(&shell, file(u"shell-focus-ring"_s));
        shell.bellButton()->clearFocus();
        shell.select(MainSection::account);
        ok &= render(&shell, file(u"shell-account-page"_s));
        shell.select(MainSection::settings);
        ok &= render(&shell, file(u"shell-settings-page"_s));
        shell.hide();

        // The popup reads and writes this flag through the two lambdas, which hold it by
        // reference, so it is declared first and outlives the popup.
        bool presented = true;
        SettingsPopup popup({[&] { return presented; }, [&](bool v) { presented = v; }}, SettingsSection::account,
                            auth, account);
        ok &= render(&popup, file(u"settings-popup"_s));
        popup.hide();

        AccountSettingsForm form(auth, account, [] {});
        form.resize(460, 300);
        ok &= render(&form, file(u"account-form"_s));
        form.hide();
    }
    return ok ? 0 : 1;
}
