#pragma once

// Shared set-up of the page tests: a fixed time zone and locale, the fixture
// service as the service, the real stores the pages read, and a signed-in
// session kept in memory instead of the desktop keyring.

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../data/DataTestSupport.h"
#include "FixtureService.h"
#include "MemoryKeychain.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AuthBackendClient.h"
#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "account/StoredSession.h"
#include "core/UserDefaults.h"
#include "data/HistoryFeedCache.h"
#include "data/HistoryViewModel.h"
#include "data/MemoriesClient.h"
#include "data/MemoriesStore.h"
#include "design/Theme.h"
#include "routes/FixtureRoutes.h"

namespace corvane::test {

// The fixture service, a signed-in user (unless told otherwise) and the
// history model and memories store of that user, on a defaults file of the
// test's own.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        theme::setAnimationsEnabled(false);
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-1"); });
    }
    void TearDown() override {
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
        theme::setAnimationsEnabled(true);
    }

    // An auth client whose stored session belongs to `email` (none: signed out).
    std::unique_ptr<AuthClient> authFor(std::optional<QString> email) {
        std::optional<StoredSession> session;
        if (email) {
            StoredSession s;
            s.userId = routes::fixtureUserId(*email);
            s.accessToken = routes::mintAccessToken(s.userId, *email, QDateTime::currentSecsSinceEpoch() + 3600);
            s.refreshToken = routes::mintRefreshToken(s.userId, *email);
            s.expiresAt = double(QDateTime::currentSecsSinceEpoch() + 3600);
            s.email = email;
            session = s;
        }
        keychains.push_back(std::make_unique<MemoryKeychain>(session));
        return std::make_unique<AuthClient>(*keychains.back(),
                                            AuthBackendClient::Config{fixture.baseUrl(), QStringLiteral("test-key")});
    }

    // The history model with the profile's switch answered by `profile`; the
    // history switch is not known until it loads.
    std::unique_ptr<HistoryViewModel> historyModel() {
        HistoryFeedCache::clear(userId, defaults);
        return historyModelFromSnapshot();
    }
    std::unique_ptr<HistoryViewModel> historyModelFromSnapshot() {
        HistoryViewModel::Services services{
            [this] { return std::optional<QString>(userId); },
            [this](CancelToken) -> QCoro::Task<std::expected<bool, QString>> {
                while (holdProfile) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                co_return profile;
            }};
        return std::make_unique<HistoryViewModel>(std::move(services), defaults);
    }
    // Known history state without a request: the snapshot the model starts from.
    std::unique_ptr<HistoryViewModel> historyModel(bool enabled, QList<HistoryClient::Item> items = {}) {
        HistoryFeedCache::save(userId, {enabled, std::move(items)}, defaults);
        return historyModelFromSnapshot();
    }

    std::unique_ptr<MemoriesStore> memoriesStore() {
        return std::make_unique<MemoriesStore>(defaults, [this] { return userId; });
    }
    // Loads `store` from a service that holds `enabled` enabled and `disabled` disabled memories.
    void loadMemories(MemoriesStore& store, int enabled, int disabled = 0) {
        QList<MemoriesClient::CustomMemory> list;
        for (int i = 0; i < enabled + disabled; ++i)
            list.append({QStringLiteral("m-%1").arg(i), QStringLiteral("Label %1").arg(i), QStringLiteral("Do %1").arg(i),
                         i < enabled, QStringLiteral("2026-01-01T00:00:00Z")});
        fixture.scriptOnce("GET", "/api/memories",
                           FixtureService::json(200, QJsonObject{{QStringLiteral("presets"), QJsonArray()},
                                                                 {QStringLiteral("custom"), MemoriesClient::encodeCustomList(list)},
                                                                 {QStringLiteral("composed_preview"), QString()}}));
        await(store.load());
    }

    static HistoryClient::Item item(const QString& id, const QString& createdAt,
                                    HistoryClient::Item::Kind kind = HistoryClient::Item::Kind::improve) {
        HistoryClient::Item i;
        i.id = id;
        i.kind = kind;
        i.model = QStringLiteral("standard");
        i.created_at = createdAt;
        i.input_text = QStringLiteral("rough prompt ") + id;
        i.output_text = QStringLiteral("Improved prompt ") + id;
        return i;
    }

    static QString clipboardText() { return QGuiApplication::clipboard()->text(); }

    FixtureService fixture;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + QStringLiteral("/prefs.ini")};
    QString userId = QStringLiteral("user-a");
    std::expected<bool, QString> profile = true;
    bool holdProfile = false;  // the profile's answer waits while set
    std::vector<std::unique_ptr<MemoryKeychain>> keychains;
};

}  // namespace corvane::test
