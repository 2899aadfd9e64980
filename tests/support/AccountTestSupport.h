#pragma once

// Helpers of the account tests: a keychain item of the test's own in the real
// Secret Service, and a fixture-backed auth configuration.

#include <QCoroTask>
#include <QCoroTimer>
#include <QTcpServer>
#include <QUuid>

#include "FixtureService.h"
#include "account/AuthBackendClient.h"
#include "account/SessionKeychain.h"
#include "account/StoredSession.h"
#include "routes/FixtureRoutes.h"

namespace corvane::test {

// The real keychain layer on an item of this test's own (tests run in
// parallel against one keyring), with the raw item operations opened up.
class TestKeychain : public SessionKeychain {
public:
    TestKeychain() : SessionKeychain(QString::fromLatin1(serviceName), u"supabase.session.v1.test."_qs + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}
    ~TestKeychain() override { QCoro::waitFor(removeItem()); }

    using SessionKeychain::readItem;
    using SessionKeychain::removeItem;
    using SessionKeychain::writeItem;

    // The stored bytes, or nothing when there is no item.
    std::optional<QByteArray> raw() const {
        const auto item = QCoro::waitFor(readItem());
        if (item.status != ReadResult::Status::found) return std::nullopt;
        return item.data;
    }
};

// A keychain whose deletes always fail (the rest is the real keychain).
class UndeletableKeychain : public TestKeychain {
public:
    mutable int removeAttempts = 0;

protected:
    QCoro::Task<std::expected<void, QString>> removeItem() const override {
        ++removeAttempts;
        co_return std::unexpected(u"The item could not be deleted."_qs);
    }
};

// A keychain that can keep its reads waiting, as a keyring does while it asks
// the user to unlock it (the rest is the real keychain).
class HeldKeychain : public TestKeychain {
public:
    bool holdReads = false;
    mutable int readsStarted = 0;
    mutable int readsFinished = 0;

protected:
    QCoro::Task<ReadResult> readItem() const override {
        ++readsStarted;
        while (holdReads) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        auto reading = TestKeychain::readItem();
        auto result = co_await std::move(reading);
        ++readsFinished;
        co_return result;
    }
};

// The address of a service on a loopback port nobody listens on: every
// request to it is refused without an answer.
inline QString refusingServiceUrl() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1"_qs.arg(port);
}

inline AuthBackendClient::Config fixtureBackend(const FixtureService& fixture) {
    return {fixture.baseUrl(), u"test-publishable-key"_qs};
}

// A session as the fixture would have issued it, expiring at `expiresAt`.
inline StoredSession fixtureSession(const QString& email, double expiresAt) {
    StoredSession s;
    const QString user = routes::fixtureUserId(email);
    s.accessToken = routes::mintAccessToken(user, email, qint64(expiresAt));
    s.refreshToken = routes::mintRefreshToken(user, email);
    s.expiresAt = expiresAt;
    s.userId = user;
    s.email = email;
    return s;
}

}  // namespace corvane::test
