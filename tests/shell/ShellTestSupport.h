#pragma once

// Shared set-up of the main shell tests: the fixture service as the service,
// the account store, memories store and history model of one test user, and
// an auth client that is signed in only where the test keyring is at hand.

#include <QDateTime>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QImage>
#include <QWidget>

#include "AccountTestSupport.h"
#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AccountStore.h"
#include "account/AuthClient.h"
#include "account/ProfilesUserClient.h"
#include "core/UserDefaults.h"
#include "data/HistoryViewModel.h"
#include "data/MemoriesStore.h"
#include "design/Theme.h"
#include "routes/FixtureRoutes.h"
#include "shell/MainShellView.h"
#include "shell/ShellPageFactories.h"

namespace corvane::test {

// How many of `widget`'s pixels `change` alters (a focus ring coming or going).
inline int changedPixels(QWidget* widget, const std::function<void()>& change) {
    const QImage before = widget->grab().toImage();
    change();
    const QImage after = widget->grab().toImage();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        theme::setAnimationsEnabled(false);
    }
    void TearDown() override {
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
    }

    QString userOf(const QString& email) const { return routes::fixtureUserId(email); }
    double inAnHour() const { return double(QDateTime::currentSecsSinceEpoch()) + 3600; }

    // Stores that know the user only through a token: no session is
    // published, but the profile, summary and memories load for `email`.
    void startWithoutSession(const QString& email = u"ada.lovelace@example.com"_qs) {
        const QString user = userOf(email);
        const QString token = routes::mintAccessToken(user, email, qint64(inAnHour()));
        setAccessTokenProvider([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        auth = std::make_unique<AuthClient>(keychain, fixtureBackend(fixture));
        // The keyring answers the launch load before anything looks at the session.
        corvane::test::waitUntil([&] { return auth->isSessionLoaded(); }, 20000);
        AccountStore::Service service = AccountStore::Service::live(*auth);
        service.currentUserId = [user]() -> std::optional<QString> { return user; };
        service.cacheHotkeyTier = [](ModelTier) {};
        service.clearHotkeyTier = [] {};
        account = std::make_unique<AccountStore>(std::move(service), defaults, nullptr);
        makeDataStores(user);
    }

    // A real signed-in session in the test keyring, followed by the store.
    void startSignedIn(const QString& email) {
        QCoro::waitFor(keychain.save(fixtureSession(email, inAnHour())));
        auth = std::make_unique<AuthClient>(keychain, fixtureBackend(fixture));
        // The keyring answers the launch load before anything looks at the session.
        corvane::test::waitUntil([&] { return auth->isSessionLoaded(); }, 20000);
        auth->installAsAccessTokenProvider();
        account = std::make_unique<AccountStore>(std::nullopt, defaults, auth.get());
        makeDataStores(userOf(email));
    }

    void makeDataStores(const QString& user) {
        memories = std::make_unique<MemoriesStore>(defaults, [user] { return user; });
        HistoryViewModel::Services services{[user]() -> std::optional<QString> { return user; },
                                            [](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                                                co_return true;
                                            }};
        history = std::make_unique<HistoryViewModel>(std::move(services), defaults);
    }

    FixtureService fixture;
    TestKeychain keychain;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_qs};
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<AccountStore> account;
    std::unique_ptr<MemoriesStore> memories;
    std::unique_ptr<HistoryViewModel> history;
};

// The keyboard tests' start: the real shell with its pages, shown, active
// and signed in through a token, for the keys to go to.
class ShellWindowTest : public ShellTest {
protected:
    void showShell() {
        startWithoutSession();
        shell = std::make_unique<MainShellView>(*history, MainShellView::Services{*auth, *account, *memories, {}},
                                                shellPages());
        shell->resize(1100, 720);
        shell->show();
        shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    }
    void TearDown() override {
        shell.reset();
        ShellTest::TearDown();
    }

    std::unique_ptr<MainShellView> shell;
};

}  // namespace corvane::test
