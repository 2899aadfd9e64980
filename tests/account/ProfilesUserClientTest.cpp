/*
 * Runs the profile client against a local HTTP fixture to check which replies decode, which
 * statuses count as success, and what a patch puts on the wire. Each test points the client at the
 * fixture through an environment variable and supplies the token through the process-wide
 * provider. Replies scripted with scriptOnce serve a single request; otherwise the fixture answers
 * with its own profile row.
 */
#include <gtest/gtest.h>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/ProfilesUserClient.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

class ProfilesUserClientTest : public ::testing::Test {
protected:
    // The fixture member is built before this runs, so its address is already known.
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        useToken(u"tok"_qs);
    }
    // Both settings belong to the process rather than the test object, so they would leak into
    // later tests if left.
    void TearDown() override {
        qunsetenv("QUILLORY_SERVICE_URL");
        setAccessTokenProvider({});
    }
    // Passing nullopt gives a provider that answers without a token, which the client reports as
    // not signed in.
    static void useToken(std::optional<QString> token) {
        setAccessTokenProvider([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    }
    FixtureService fixture;
};

}  // namespace

TEST_F(ProfilesUserClientTest, RowDecodingRules) {
    // The user id, history flag and default model are present in every row that decodes. The name
    // and style may be missing or null, and unknown keys such as "x" are ignored. A style with the
    // wrong case, "Terse", fails the whole row instead of being dropped, and so does a row without
    // the "profiles_user" wrapper.
    const struct {
        const char* body;
        bool decodes;
    } cases[] = {
        {R"({"profiles_user":{"user_id":"u","history_enabled":true,"default_model":"m"}})", true},
        {R"({"profiles_user":{"user_id":"u","history_enabled":false,"default_model":"m","display_name":null,"preferred_output_style":null,"x":1}})", true},
        {R"({"profiles_user":{"user_id":"u","history_enabled":true,"default_model":"m","preferred_output_style":"terse"}})", true},
        {R"({"profiles_user":{"user_id":"u","history_enabled":true,"default_model":"m","preferred_output_style":"Terse"}})", false},
        {R"({"profiles_user":{"user_id":"u","history_enabled":true}})", false},
        {R"({"profiles_user":{"user_id":"u","history_enabled":"yes","default_model":"m"}})", false},
        {R"({"user_id":"u","history_enabled":true,"default_model":"m"})", false},
    };
    for (const auto& c : cases) {
        fixture.scriptOnce("GET", "/api/profiles_user", FixtureService::json(200, std::string(c.body)));
        const auto row = test::await(ProfilesUserClient::fetch());
        EXPECT_EQ(row.has_value(), c.decodes) << c.body;
        // The status was 200, so a failure here has to be a decoding error and not a network one.
        if (!row) {
            EXPECT_TRUE(std::holds_alternative<json::DecodeError>(row.error().value())) << c.body;
            EXPECT_FALSE(row.error().localizedDescription()) << "decoding errors carry no text for the user";
        }
    }
    // Every scripted reply has been used up, so this row is the fixture's own.
    const auto row = test::await(ProfilesUserClient::fetch());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->userId, u"fixture-user"_qs);
    EXPECT_FALSE(row->displayName);
    EXPECT_FALSE(row->preferredOutputStyle);
    EXPECT_EQ(fixture.requests("/api/profiles_user").back().header("Authorization"), "Bearer tok");
}

TEST_F(ProfilesUserClientTest, StatusesAndNoSession) {
    // The body is valid in every case, so the status alone decides: 299 is the last success and
    // 300 already fails.
    const struct {
        int status;
        bool ok;
    } cases[] = {{299, true}, {300, false}, {401, false}, {500, false}};
    for (const auto& c : cases) {
        auto reply = FixtureService::json(c.status, std::string(R"({"profiles_user":{"user_id":"u","history_enabled":true,"default_model":"m"}})"));
        fixture.scriptOnce("GET", "/api/profiles_user", reply);
        const auto row = test::await(ProfilesUserClient::fetch());
        EXPECT_EQ(row.has_value(), c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(row.error(), ProfilesUserClient::Error(NetworkError::server(c.status)));
        }
    }
    useToken(std::nullopt);
    // Forgets the requests made by the loop, so that the count below covers only the two calls
    // without a session.
    fixture.clearRequests();
    EXPECT_EQ(test::await(ProfilesUserClient::fetch()).error(), ProfilesUserClient::Error(NetworkError::notSignedIn()));
    EXPECT_EQ(test::await(ProfilesUserClient::patch(true, std::nullopt, std::nullopt, std::nullopt)).error(),
              ProfilesUserClient::Error(NetworkError::notSignedIn()));
    EXPECT_EQ(fixture.count("/api/profiles_user"), 0) << "nothing is sent without a session";
}

TEST_F(ProfilesUserClientTest, PatchSendsOnlyTheGivenFields) {
    // With no field given the body is still a valid, empty object.
    EXPECT_EQ(ProfilesUserClient::patchBody(std::nullopt, std::nullopt, std::nullopt, std::nullopt), "{}");
    EXPECT_EQ(ProfilesUserClient::patchBody(std::nullopt, std::nullopt, std::nullopt, u"claude-opus-4-6"_qs),
              R"({"default_model":"claude-opus-4-6"})");
    // A false flag is a given value and is sent; only nullopt leaves a field out. The keys come
    // out in alphabetical order, not in argument order.
    EXPECT_EQ(ProfilesUserClient::patchBody(false, u"Ada"_qs, OutputStyle::detailed, std::nullopt),
              R"({"display_name":"Ada","history_enabled":false,"preferred_output_style":"detailed"})");

    // No reply is scripted, so the style in the returned row shows the fixture applying the patch.
    const auto row = test::await(ProfilesUserClient::patch(std::nullopt, std::nullopt, OutputStyle::detailed, std::nullopt));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->preferredOutputStyle, OutputStyle::detailed);
    // The fixture is new for each test, so the first recorded request is this patch.
    const auto sent = fixture.requests("/api/profiles_user").at(0);
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, R"({"preferred_output_style":"detailed"})");
}
