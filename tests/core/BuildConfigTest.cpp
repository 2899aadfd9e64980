/*
 * Checks which service addresses are accepted, how environment variables override them and how
 * unusable ones are reported. A changed variable takes effect at the next call, so one test can
 * step through several values. The variables belong to the whole process, so the tests that set
 * them unset them at the end.
 */
#include <QUrl>

#include <gtest/gtest.h>

#include "core/BuildConfig.h"

using namespace corvane;

TEST(BuildConfigTest, OnlyHttpsOrLoopbackHttpIsAccepted) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://api.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.1.2.3", true},
        {"http://localhost:3000", true},
        {"http://[::1]:9000", true},
        {"http://api.example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"https://", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildConfig::isAcceptableServiceUrl(QUrl(QString::fromLatin1(c.url))), c.ok) << c.url;
}

TEST(BuildConfigTest, EnvironmentOverridesTheServiceUrlWhenAcceptable) {
    qputenv("QUILLORY_SERVICE_URL", "http://127.0.0.1:4321/");
    // The trailing slash of the override is dropped.
    EXPECT_EQ(BuildConfig::serviceBaseUrl(), QStringLiteral("http://127.0.0.1:4321"));
    qputenv("QUILLORY_SERVICE_URL", "http://evil.example.com");
    // A refused override gives an empty address and does not fall back to the built-in one.
    EXPECT_TRUE(BuildConfig::serviceBaseUrl().isEmpty());
    qunsetenv("QUILLORY_SERVICE_URL");
    EXPECT_TRUE(BuildConfig::serviceBaseUrl().startsWith(QStringLiteral("https://")));
}

TEST(BuildConfigTest, UnusableAddressesAreNamedOnce) {
    qputenv("QUILLORY_SERVICE_URL", "http://127.0.0.1:4321");
    qputenv("QUILLORY_AUTH_URL", "http://127.0.0.1:4322");
    EXPECT_TRUE(BuildConfig::addressProblems().isEmpty());

    qputenv("QUILLORY_AUTH_URL", "http://auth.example.com");
    QStringList problems = BuildConfig::addressProblems();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("QUILLORY_AUTH_URL is not a usable address"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("sign-in service")));
    EXPECT_FALSE(problems[0].contains(QStringLiteral("auth.example.com"))) << "addresses are not repeated into logs";

    // The sign-in address is still the bad one from above, so both are now reported, with the
    // service address first although it went bad last.
    qputenv("QUILLORY_SERVICE_URL", "not a url");
    problems = BuildConfig::addressProblems();
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("QUILLORY_SERVICE_URL")));
    qunsetenv("QUILLORY_SERVICE_URL");
    qunsetenv("QUILLORY_AUTH_URL");
}
