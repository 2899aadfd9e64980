/*
 * Checks the JSON forms of memories and the requests that read and write them. The coding tests
 * start from valid objects, spoil one key at a time and look at whether decoding still succeeds;
 * they need no service. The client tests send real calls to the fixture service, then compare both
 * the decoded result or error and the request as the service received it. Both halves meet in the
 * patch body, which is checked as text first and then used as the expected body on the wire.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "QtTestSupport.h"
#include "data/MemoriesClient.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using CustomMemory = MemoriesClient::CustomMemory;

namespace {

// Holds every key of a dated memory and nothing more. The round-trip check compares against this
// whole object, so a key that encoding does not write back cannot be added here.
QJsonObject memoryJson() {
    return QJsonObject{{u"id"_s, u"m1"_s}, {u"label"_s, u"Tone"_s}, {u"instruction"_s, u"Be brief."_s},
                       {u"enabled"_s, true}, {u"created_at"_s, u"2026-03-01T09:30:00Z"_s}};
}

QJsonObject presetJson() {
    return QJsonObject{{u"id"_s, u"p1"_s}, {u"label"_s, u"Concise"_s}, {u"instruction"_s, u"Short."_s}, {u"enabled"_s, false}};
}

QJsonObject answerJson() {
    return QJsonObject{{u"presets"_s, QJsonArray{presetJson()}},
                       {u"custom"_s, QJsonArray{memoryJson()}},
                       {u"composed_preview"_s, u"Be brief."_s}};
}

// Works on a copy because the object is taken by value. That lets a table row spoil one key of a
// valid object in a single expression, without touching the other rows.
template <typename F>
QJsonObject changed(QJsonObject obj, F&& f) {
    f(obj);
    return obj;
}

}  // namespace

// The date is the one key that may be absent or null. It is still checked when it has a value, so
// a number there refuses the whole memory instead of being read as no date.
TEST(MemoriesCodingTest, CustomMemoryDecodingTable) {
    const struct {
        const char* name;
        QJsonObject json;
        bool decodes;
    } cases[] = {
        {"full", memoryJson(), true},
        {"created_at missing", changed(memoryJson(), [](auto& o) { o.remove(u"created_at"_s); }), true},
        {"created_at null", changed(memoryJson(), [](auto& o) { o.insert(u"created_at"_s, QJsonValue::Null); }), true},
        {"extra key", changed(memoryJson(), [](auto& o) { o.insert(u"position"_s, 3); }), true},
        {"id missing", changed(memoryJson(), [](auto& o) { o.remove(u"id"_s); }), false},
        {"label number", changed(memoryJson(), [](auto& o) { o.insert(u"label"_s, 1); }), false},
        {"instruction null", changed(memoryJson(), [](auto& o) { o.insert(u"instruction"_s, QJsonValue::Null); }), false},
        {"enabled as text", changed(memoryJson(), [](auto& o) { o.insert(u"enabled"_s, u"true"_s); }), false},
        {"created_at number", changed(memoryJson(), [](auto& o) { o.insert(u"created_at"_s, 5); }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(CustomMemory::fromJson(c.json).has_value(), c.decodes) << c.name;

    // A memory read without a date is written back without the key.
    const auto undated = CustomMemory::fromJson(changed(memoryJson(), [](auto& o) { o.insert(u"created_at"_s, QJsonValue::Null); }));
    ASSERT_TRUE(undated);
    EXPECT_FALSE(undated->createdAt);
    EXPECT_FALSE(undated->toJson().contains(u"created_at"_s));
    EXPECT_EQ(CustomMemory::fromJson(memoryJson())->toJson(), memoryJson());
}

// Presence and type count here, not content: empty lists and an empty preview decode, while an
// absent or null key does not. One bad item in either list refuses the whole response.
TEST(MemoriesCodingTest, ResponseNeedsEveryKeyEverywhere) {
    const struct {
        const char* name;
        QJsonObject json;
        bool decodes;
    } cases[] = {
        {"full", answerJson(), true},
        {"extra keys", changed(answerJson(), [](auto& o) { o.insert(u"version"_s, 2); }), true},
        {"empty lists", QJsonObject{{u"presets"_s, QJsonArray{}}, {u"custom"_s, QJsonArray{}}, {u"composed_preview"_s, u""_s}}, true},
        {"no presets", changed(answerJson(), [](auto& o) { o.remove(u"presets"_s); }), false},
        {"no composed_preview", changed(answerJson(), [](auto& o) { o.remove(u"composed_preview"_s); }), false},
        {"no custom", changed(answerJson(), [](auto& o) { o.remove(u"custom"_s); }), false},
        {"preview null", changed(answerJson(), [](auto& o) { o.insert(u"composed_preview"_s, QJsonValue::Null); }), false},
        {"preset without enabled",
         changed(answerJson(), [](auto& o) { o.insert(u"presets"_s, QJsonArray{changed(presetJson(), [](auto& p) { p.remove(u"enabled"_s); })}); }),
         false},
        {"custom item not an object", changed(answerJson(), [](auto& o) { o.insert(u"custom"_s, QJsonArray{1}); }), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoriesClient::Response::decode(QJsonDocument(c.json).toJson()).has_value(), c.decodes) << c.name;
    EXPECT_FALSE(MemoriesClient::Response::decode(QByteArray()));
}

// An empty list and no list mean different things: the first writes the key with [], the second
// leaves the key out. The texts are compared byte by byte, which works because QJsonObject keeps
// its keys sorted, so custom_memories comes before enabled_presets whatever the order of
// insertion.
TEST(MemoriesCodingTest, PatchBodyWritesOnlyGivenKeys) {
    EXPECT_EQ(MemoriesClient::patchBody(QStringList{}, QList<CustomMemory>{}), QByteArray(R"({"custom_memories":[],"enabled_presets":[]})"));
    EXPECT_EQ(MemoriesClient::patchBody(std::nullopt, std::nullopt), QByteArray("{}"));
    const CustomMemory undated{u"a"_s, u"L"_s, u"I"_s, false, std::nullopt};
    EXPECT_EQ(MemoriesClient::patchBody(std::nullopt, QList<CustomMemory>{undated}),
              QByteArray(R"({"custom_memories":[{"enabled":false,"id":"a","instruction":"I","label":"L"}]})"));
}

class MemoriesClientTest : public test::ServiceTest {};

TEST_F(MemoriesClientTest, FetchAndPatchTalkToTheEndpoint) {
    fixture.scriptOnce("GET", "/api/memories", FixtureService::json(200, answerJson()));
    const auto fetched = test::await(MemoriesClient::fetch());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->custom.size(), 1);
    EXPECT_EQ(fetched->presets.at(0).id, u"p1"_s);

    const CustomMemory memory{u"m2"_s, u"Label"_s, u"Text"_s, true, u"2026-01-01T00:00:00Z"_s};
    // The PATCH is not scripted, so the fixture's own route answers, and it is expected to give
    // back the list it was sent. The empty braces must reach the body as an empty preset list,
    // which the last check of this test compares.
    const auto patched = test::await(MemoriesClient::patch({}, {memory}));
    ASSERT_TRUE(patched);
    EXPECT_EQ(patched->custom, QList<CustomMemory>{memory});

    const auto requests = fixture.requests("/api/memories");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].header("Content-Type"));
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[1].header("Content-Type"), std::optional<std::string>("application/json"));
    EXPECT_EQ(requests[1].header("Authorization"), std::optional<std::string>("Bearer tok-1"));
    EXPECT_EQ(QByteArray::fromStdString(requests[1].body), MemoriesClient::patchBody(QStringList{}, QList<CustomMemory>{memory}));
}

// 299 and 300 mark the edge of success: both carry the same valid body, yet only 299 decodes it.
// The status is judged before the body, so the 401 reports its status and not a key absent from
// {}. A 204 counts as success, so its empty body goes on to the decoder and fails there as invalid
// JSON.
TEST_F(MemoriesClientTest, StatusAndBodyHandling) {
    const struct {
        int status;
        std::string body;
        const char* expected;  // diagnostic text, or "" for success
    } cases[] = {
        {299, QJsonDocument(answerJson()).toJson().toStdString(), ""},
        {300, QJsonDocument(answerJson()).toJson().toStdString(), "server(status: 300)"},
        {401, "{}", "server(status: 401)"},
        {404, "", "server(status: 404)"},
        {204, "", "The data isn't valid JSON"},
        {200, R"({"custom":[]})", "No value associated with key \"presets\"."},
    };
    for (const auto& c : cases) {
        fixture.scriptOnce("GET", "/api/memories", FixtureService::json(c.status, c.body));
        const auto result = test::await(MemoriesClient::fetch());
        // The first character of an empty text is the terminating zero, which marks a row that
        // must succeed.
        if (!*c.expected) {
            EXPECT_TRUE(result) << c.status;
            continue;
        }
        ASSERT_FALSE(result) << c.status;
        // Only the start is compared, so a row need not spell out detail that may follow in the
        // text.
        EXPECT_TRUE(result.error().diagnosticText().startsWith(QString::fromUtf8(c.expected)))
            << result.error().diagnosticText().toStdString();
    }
}

// Both calls must fail with the not-signed-in error before anything is sent. The request list
// would show a call that went out without a token.
TEST_F(MemoriesClientTest, SignedOutSendsNothing) {
    signOut();
    const auto fetched = test::await(MemoriesClient::fetch());
    const auto patched = test::await(MemoriesClient::patch({u"p"_s}, {}));
    EXPECT_EQ(fetched.error(), ServiceError(NetworkError::notSignedIn()));
    EXPECT_EQ(patched.error(), ServiceError(NetworkError::notSignedIn()));
    EXPECT_TRUE(fixture.requests().empty());
}
