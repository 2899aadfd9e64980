/*
 * Covers the user-visible text of network errors and the step that puts the access token on a
 * request. The token comes from a provider shared by the whole process, so the authorization test
 * installs its own and clears it at the end.
 */
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/NetworkError.h"

using namespace corvane;

// Only 401 and 404 have wording of their own here; the other codes, even -1, are quoted in the
// general sentence.
TEST(NetworkErrorTest, TextsAreExact) {
    EXPECT_EQ(NetworkError::notSignedIn().description(), QStringLiteral("You need to sign in first."));
    EXPECT_EQ(NetworkError::server(401).description(), QStringLiteral("Your session expired. Please sign in again."));
    EXPECT_EQ(NetworkError::server(404).description(), QStringLiteral("Resource not found."));
    EXPECT_EQ(NetworkError::server(403).description(), QStringLiteral("The server rejected the request (status 403)."));
    EXPECT_EQ(NetworkError::server(500).description(), QStringLiteral("The server rejected the request (status 500)."));
    EXPECT_EQ(NetworkError::server(-1).description(), QStringLiteral("The server rejected the request (status -1)."));
}

TEST(NetworkErrorTest, AuthorizeSetsExactlyOneBearerHeaderOrLeavesRequestAlone) {
    // An empty provider stands for being signed out.
    setAccessTokenProvider({});
    HttpRequest request;
    // The lower-case name checks that an existing header is found whatever its case.
    request.setHeader("authorization", "Bearer stale");
    const auto before = request.headers;
    auto signedOut = test::await(authorizeRequest(request));
    ASSERT_FALSE(signedOut.has_value());
    EXPECT_EQ(signedOut.error(), NetworkError::notSignedIn());
    // A failed call must leave even the stale header in place. The same request then goes into the
    // signed-in half, where that header has to be replaced.
    EXPECT_EQ(request.headers, before);

    setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok-123"); });
    auto ok = test::await(authorizeRequest(request));
    ASSERT_TRUE(ok.has_value());
    // Counts over the raw header list, because a lookup by name would not reveal a second header
    // differing only in case.
    int count = 0;
    for (const auto& [name, value] : request.headers)
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok-123"));
    setAccessTokenProvider({});
}
