#pragma once

// Shared set-up of the service data tests: a fixed time zone and locale for
// the whole process (the shared date formatters take them on first use), the
// fixture service as the service base URL and a token provider that tests can
// switch between signed in and signed out.

#include <QLocale>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "FixedZoneAndLocale.h"
#include "FixtureService.h"
#include "account/AccessToken.h"

namespace corvane::test {

// Base for tests that talk to the fixture service.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        signIn(QStringLiteral("tok-1"));
    }
    void TearDown() override {
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
    }

    void signIn(const QString& token) {
        setAccessTokenProvider([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    }
    void signOut() {
        setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    }

    FixtureService fixture;
};

}  // namespace corvane::test
