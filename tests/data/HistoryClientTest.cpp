/*
 * Checks the history client from both ends: how items and list answers are decoded, compared and
 * turned into display texts, and which HTTP requests the list and delete calls send. The item
 * tests need no service; they feed JSON or hand-built items straight to the functions. The client
 * tests run calls against the fixture service, often after scripting one answer, then look at the
 * result and at the requests the fixture recorded. Where nothing is scripted the fixture answers
 * by itself, which supplies the two-item list and the plain successful deletes.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "QtTestSupport.h"
#include "data/HistoryClient.h"
#include "routes/FixtureRoutes.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using Item = HistoryClient::Item;

namespace {

// Runs during static initialisation, so the environment is registered before the test run starts
// and its set-up precedes the tests. GoogleTest takes ownership of the object; nothing here may
// delete it.
const auto* zoneEnvironment = ::testing::AddGlobalTestEnvironment(new test::FixedZoneAndLocale);

// All eight values are valid, so a test that changes one key can blame the outcome on that key.
// The round-trip test compares the encoder's output with this whole object, so a key added here
// must be one that Item writes back.
QJsonObject fullItem() {
    return QJsonObject{{u"id"_s, u"a1"_s},           {u"kind"_s, u"refine"_s},
                       {u"intent"_s, u"coding.debug"_s}, {u"model"_s, u"m-2"_s},
                       {u"created_at"_s, u"2026-03-01T09:30:00Z"_s}, {u"input_text"_s, u"in"_s},
                       {u"output_text"_s, u"out"_s},      {u"title"_s, u"T"_s}};
}

// Fills the fields directly instead of going through fromJson, so a test can pass any date text or
// input. The title stays unset unless given, which makes displayTitle fall back to the input.
Item itemWith(const QString& createdAt, const QString& input = u"x"_s, std::optional<QString> title = std::nullopt) {
    Item item;
    item.id = u"i"_s;
    item.model = u"m"_s;
    item.created_at = createdAt;
    item.input_text = input;
    item.output_text = u"y"_s;
    item.title = std::move(title);
    return item;
}

// Counts whole units, not QChars: 48 flags make 192 UTF-16 units, since one flag is two surrogate
// pairs. The limits in the title test can therefore be read as characters.
QString repeat(const QString& unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

}  // namespace

TEST(HistoryItemTest, DecodesStrictlyWhereRequiredAndLenientlyElsewhere) {
    // Inserting under an existing key replaces its value, so the object still differs from the
    // full item in one place only.
    auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = fullItem();
        o.insert(QLatin1StringView(key), value);
        return o;
    };
    auto without = [](const char* key) {
        QJsonObject o = fullItem();
        o.remove(QLatin1StringView(key));
        return o;
    };
    // Required keys must be present with the right type. intent and title may be missing or null,
    // but a value of the wrong type still fails: a null intent decodes, the number 3 does not.
    // kind is matched exactly, including case.
    const struct {
        const char* name;
        QJsonObject json;
        bool decodes;
    } cases[] = {
        {"full", fullItem(), true},
        {"unknown keys ignored", with("extra", 7), true},
        {"intent null", with("intent", QJsonValue::Null), true},
        {"intent missing", without("intent"), true},
        {"title null", with("title", QJsonValue::Null), true},
        {"title missing", without("title"), true},
        {"kind improve", with("kind", u"improve"_s), true},
        {"kind unknown", with("kind", u"rewrite"_s), false},
        {"kind upper case", with("kind", u"Improve"_s), false},
        {"id missing", without("id"), false},
        {"id number", with("id", 5), false},
        {"model null", with("model", QJsonValue::Null), false},
        {"created_at missing", without("created_at"), false},
        {"input_text missing", without("input_text"), false},
        {"output_text bool", with("output_text", true), false},
        {"intent number", with("intent", 3), false},
        {"title object", with("title", QJsonObject{}), false},
    };
    for (const auto& c : cases) {
        const auto item = Item::fromJson(c.json);
        EXPECT_EQ(item.has_value(), c.decodes) << c.name;
    }

    // A null optional must cost nothing but itself, so its neighbours are checked for their values
    // too.
    const auto item = Item::fromJson(with("intent", QJsonValue::Null));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, Item::Kind::refine);
    EXPECT_FALSE(item->intent.has_value());
    EXPECT_EQ(item->title, u"T"_s);
}

TEST(HistoryItemTest, EncodingLeavesOutAbsentOptionalsAndRoundTrips) {
    auto full = Item::fromJson(fullItem());
    ASSERT_TRUE(full);
    EXPECT_EQ(Item::fromJson(full->toJson()), full);
    // Comparing items alone would miss a key that both directions ignore; comparing the JSON with
    // the input catches that.
    EXPECT_EQ(full->toJson(), fullItem());

    Item bare = *full;
    bare.intent.reset();
    bare.title.reset();
    // Unset optionals are left out rather than written as null. The decoder would accept either,
    // so only a look at the keys tells the two apart.
    const QJsonObject json = bare.toJson();
    EXPECT_FALSE(json.contains(u"intent"_s));
    EXPECT_FALSE(json.contains(u"title"_s));
    EXPECT_EQ(Item::fromJson(json), bare);
}

TEST(HistoryItemTest, EqualityAndHashCoverEveryFieldAndPresence) {
    const Item a = *Item::fromJson(fullItem());
    Item emptyTitle = a, noTitle = a, otherOutput = a;
    // A title that is present but empty. It must stay distinct from an absent one in both equality
    // and hash, although displayTitle treats the two alike.
    emptyTitle.title = QString();
    noTitle.title.reset();
    otherOutput.output_text = u"other"_s;
    EXPECT_EQ(a, Item(a));
    EXPECT_EQ(HistoryClient::qHash(a), HistoryClient::qHash(Item(a)));
    for (const Item* other : {&emptyTitle, &noTitle, &otherOutput}) {
        EXPECT_NE(a, *other);
        // Unequal items may share a hash in general, so this asks for more than a hash container
        // needs. It is here to notice when a field, or the presence of an optional, stops feeding
        // the hash.
        EXPECT_NE(HistoryClient::qHash(a), HistoryClient::qHash(*other));
    }
    EXPECT_NE(emptyTitle, noTitle);
    EXPECT_NE(HistoryClient::qHash(emptyTitle), HistoryClient::qHash(noTitle));
}

TEST(HistoryItemTest, ListEnvelopeFailsAsAWhole) {
    // Valid apart from its kind, so the mixed list below can fail only because of this one entry.
    // The good item beside it is not salvaged: the result is no list, not a list of one.
    const QJsonObject bad = [] {
        QJsonObject o = fullItem();
        o.insert(u"kind"_s, u"other"_s);
        return o;
    }();
    const struct {
        const char* name;
        QByteArray body;
        std::optional<qsizetype> count;  // nullopt: fails
    } cases[] = {
        {"empty history", R"({"history":[]})", 0},
        {"two items", QJsonDocument(QJsonObject{{u"history"_s, QJsonArray{fullItem(), fullItem()}}}).toJson(), 2},
        {"empty object", "{}", std::nullopt},
        {"history not a list", R"({"history":{}})", std::nullopt},
        {"one bad kind", QJsonDocument(QJsonObject{{u"history"_s, QJsonArray{fullItem(), bad}}}).toJson(), std::nullopt},
        {"item not an object", R"({"history":[1]})", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
        {"empty body", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto list = HistoryClient::decodeListEnvelope(c.body);
        // Has to be an ASSERT, because the next line dereferences the list whenever a count is
        // expected.
        ASSERT_EQ(list.has_value(), c.count.has_value()) << c.name;
        if (c.count) EXPECT_EQ(list->size(), *c.count) << c.name;
    }
}

TEST(HistoryItemTest, DisplayTitleRule) {
    const QString flag = u"🇩🇪"_s;                     // two code points, one character
    const QString family = u"👨‍👩‍👧‍👦"_s;  // ZWJ sequence, one character
    const QString accented = u"e\u0301"_s;               // letter + combining mark
    const QString ellipsis = QString(QChar(0x2026));
    // A non-empty title is returned untouched, spaces included. Otherwise the first line of the
    // input is taken, its whitespace runs become single spaces and its ends are trimmed. Up to 48
    // characters stay; from 49 on, the first 45 are kept and an ellipsis is added, 46 in all.
    // Characters are what a reader sees, so a flag, a family or a letter with its accent counts
    // once and is never split. Sixteen times "ab   " is 80 characters raw but 47 once collapsed,
    // so it is not cut.
    const struct {
        const char* name;
        std::optional<QString> title;
        QString input;
        QString expected;
    } cases[] = {
        {"title wins unchanged", u"  Service title  "_s, u"ignored"_s, u"  Service title  "_s},
        {"empty title ignored", QString(), u"from input"_s, u"from input"_s},
        {"blank input", std::nullopt, u" \n\t \r\n "_s, u"Untitled prompt"_s},
        {"empty input", std::nullopt, QString(), u"Untitled prompt"_s},
        {"first line only", std::nullopt, u"  first\tline   here \nsecond line"_s, u"first line here"_s},
        {"carriage return splits", std::nullopt, u"one\rtwo"_s, u"one"_s},
        {"line separator splits", std::nullopt, u"one\u2028two"_s, u"one"_s},
        {"paragraph separator splits", std::nullopt, u"one\u2029two"_s, u"one"_s},
        {"next line splits", std::nullopt, u"one\u0085two"_s, u"one"_s},
        {"48 characters kept", std::nullopt, repeat(u"a"_s, 48), repeat(u"a"_s, 48)},
        {"49 characters cut", std::nullopt, repeat(u"a"_s, 49), repeat(u"a"_s, 45) + ellipsis},
        {"48 flags kept", std::nullopt, repeat(flag, 48), repeat(flag, 48)},
        {"49 flags cut between flags", std::nullopt, repeat(flag, 49), repeat(flag, 45) + ellipsis},
        {"49 families cut between families", std::nullopt, repeat(family, 49), repeat(family, 45) + ellipsis},
        {"combining marks count once", std::nullopt, repeat(accented, 48), repeat(accented, 48)},
        {"combining marks cut whole", std::nullopt, repeat(accented, 60), repeat(accented, 45) + ellipsis},
        {"collapsed before counting", std::nullopt, repeat(u"ab   "_s, 16), (repeat(u"ab "_s, 16)).trimmed()},
    };
    for (const auto& c : cases) {
        const Item item = itemWith(u"2026-03-01T09:30:00Z"_s, c.input, c.title);
        EXPECT_EQ(item.displayTitle(), c.expected) << c.name;
    }
}

TEST(HistoryItemTest, CreatedDateAcceptsInternetDateTimesOnly) {
    // The offset is subtracted to reach UTC: 11:30 at +02:00 is 09:30Z, and 09:30 at -00:30 is
    // 10:00Z, 1800 seconds later. Digits beyond milliseconds are dropped, so .123456 ends in 123.
    // A missing zone, a space for the T, an offset without colon or a dot without digits gives no
    // date.
    const struct {
        QString text;
        std::optional<qint64> msecs;  // since 1970 UTC; nullopt: no date
    } cases[] = {
        {u"2026-03-01T09:30:00.250Z"_s, 1772357400250},
        {u"2026-03-01T09:30:00Z"_s, 1772357400000},
        {u"2026-03-01T11:30:00+02:00"_s, 1772357400000},
        {u"2026-03-01T09:30:00.123456-00:30"_s, 1772359200123},
        {u"2026-03-01"_s, std::nullopt},
        {u"2026-03-01T09:30:00"_s, std::nullopt},
        {u"2026-03-01 09:30:00Z"_s, std::nullopt},
        {u"2026-13-01T09:30:00Z"_s, std::nullopt},
        {u"2026-03-01T09:30:00+0200"_s, std::nullopt},
        {u"2026-03-01T09:30:00.Z"_s, std::nullopt},
        {u"yesterday"_s, std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = itemWith(c.text).createdDate();
        ASSERT_EQ(date.has_value(), c.msecs.has_value()) << c.text.toStdString();
        if (c.msecs) EXPECT_EQ(date->toMSecsSinceEpoch(), *c.msecs) << c.text.toStdString();
    }
    // Each parser takes only its own form.
    EXPECT_TRUE(HistoryClient::isoFractionalFormatter().date(u"2026-03-01T09:30:00.5Z"_s));
    // The fraction is mandatory for one parser and forbidden for the other, so neither alone
    // covers what createdDate accepts.
    EXPECT_FALSE(HistoryClient::isoFractionalFormatter().date(u"2026-03-01T09:30:00Z"_s));
    EXPECT_TRUE(HistoryClient::isoFormatter().date(u"2026-03-01T09:30:00Z"_s));
    EXPECT_FALSE(HistoryClient::isoFormatter().date(u"2026-03-01T09:30:00.5Z"_s));
}

TEST(HistoryItemTest, DateTextsInAFixedZoneAndClock) {
    // The process runs in Europe/Berlin with US English (see FixedZoneAndLocale).
    const Item item = itemWith(u"2026-03-01T09:30:00.250Z"_s);
    // Berlin is one hour ahead of UTC in March and two in July, so 09:30Z reads 10:30 AM.
    EXPECT_EQ(item.createdTimeText(), u"10:30 AM"_s);
    const Item summer = itemWith(u"2026-07-01T22:05:00Z"_s);
    EXPECT_EQ(summer.createdTimeText(), u"12:05 AM"_s);
    const QDateTime created = *item.createdDate();
    // 22:05Z on 1 July is already 00:05 on 2 July in Berlin. The day key must follow the local
    // day, or the item would be grouped under a different day than its time text suggests.
    EXPECT_EQ(HistoryClient::dayKeyFormatter().string(*summer.createdDate()), u"2026-07-02"_s);
    EXPECT_EQ(HistoryClient::mediumDateFormatter().string(created), u"Mar 1, 2026"_s);

    // The offset is added to the creation time to make the "now" argument. Units are rounded down,
    // so 90 seconds is one minute and 15 days are two weeks. A negative offset puts the creation
    // in the future, hence "in 5 min.".
    const struct {
        qint64 secondsLater;
        const char* expected;
    } relative[] = {
        {0, "now"},          {30, "30 sec. ago"},     {90, "1 min. ago"},  {2 * 3600 + 5, "2 hr. ago"},
        {86400, "1 day ago"}, {3 * 86400, "3 days ago"}, {15 * 86400, "2 wk. ago"}, {62 * 86400, "2 mo. ago"},
        {400 * 86400, "1 yr. ago"}, {-300, "in 5 min."},
    };
    for (const auto& r : relative)
        EXPECT_EQ(item.relativeCreatedText(created.addSecs(r.secondsLater)), QString::fromUtf8(r.expected)) << r.expected;

    const Item undated = itemWith(u"2026-03-01"_s);
    // Without a parsable date both texts are empty instead of showing the raw string.
    EXPECT_EQ(undated.createdTimeText(), QString());
    EXPECT_EQ(undated.relativeCreatedText(), QString());
}

class HistoryClientTest : public test::ServiceTest {};

TEST_F(HistoryClientTest, ListsInTheServiceOrderWithTheBearerToken) {
    const auto items = test::await(HistoryClient::list());
    ASSERT_TRUE(items) << items.error().diagnosticText().toStdString();
    // Stops the test on a wrong size, since the lines below index the list directly.
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).id, u"h-2"_s);
    EXPECT_EQ(items->at(1).id, u"h-1"_s);
    const auto requests = fixture.requests("/api/history");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Authorization"), std::optional<std::string>("Bearer tok-1"));
    EXPECT_FALSE(requests[0].header("Content-Type"));
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(HistoryClientTest, StatusHandling) {
    // The status is judged before the body: 299 succeeds and 300 fails with the same valid
    // envelope. The error carries the status alone, so the message in the 401 body does not show
    // up in it.
    const struct {
        int status;
        std::string body;
        std::optional<int> failure;  // the NetworkError status; nullopt: success
    } cases[] = {
        {200, R"({"history":[]})", std::nullopt},
        {299, R"({"history":[]})", std::nullopt},
        {300, R"({"history":[]})", 300},
        {401, R"({"error":"expired"})", 401},
        {404, "", 404},
        {500, "oops", 500},
    };
    for (const auto& c : cases) {
        // Each script serves one request, so every round must queue its own answer before calling
        // the client.
        fixture.scriptOnce("GET", "/api/history", FixtureService::json(c.status, c.body));
        const auto items = test::await(HistoryClient::list());
        if (!c.failure) {
            EXPECT_TRUE(items) << c.status;
            continue;
        }
        ASSERT_FALSE(items) << c.status;
        EXPECT_EQ(items.error(), ServiceError(NetworkError::server(*c.failure))) << c.status;
    }
    // A 2xx whose body is not the envelope is a decoding failure.
    fixture.scriptOnce("GET", "/api/history", FixtureService::json(200, std::string("{}")));
    const auto undecodable = test::await(HistoryClient::list());
    ASSERT_FALSE(undecodable);
    EXPECT_TRUE(std::holds_alternative<json::DecodeError>(undecodable.error().value()));
    EXPECT_EQ(undecodable.error().diagnosticText(), u"No value associated with key \"history\"."_s);
}

TEST_F(HistoryClientTest, DeletesAcceptAnyTwoHundredAndIgnoreTheBody) {
    fixture.scriptOnce("DELETE", "/api/history/x1", FixtureService::json(204, std::string()));
    EXPECT_TRUE(test::await(HistoryClient::deleteItem(u"x1"_s)));
    fixture.scriptOnce("DELETE", "/api/history", FixtureService::json(200, std::string("not json")));
    EXPECT_TRUE(test::await(HistoryClient::deleteAll()));
    fixture.scriptOnce("DELETE", "/api/history/x2", FixtureService::json(404, std::string()));
    const auto missing = test::await(HistoryClient::deleteItem(u"x2"_s));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ServiceError(NetworkError::server(404)));
    EXPECT_EQ(missing.error().diagnosticText(), u"server(status: 404)"_s);
    EXPECT_EQ(fixture.requests("/api/history").at(0).method, "DELETE");
}

TEST_F(HistoryClientTest, IdsArePercentEncodedAsOneSegment) {
    // Each id must stay one path segment. Left raw, the slash in "a/b" would start another
    // segment, and "x?all=1#f" would turn into a query and a fragment. A literal percent sign
    // becomes %25, and "ü" is encoded as its two UTF-8 bytes. Three dots are no dot segment and
    // pass unchanged.
    const struct {
        QString id;
        std::string target;
    } cases[] = {
        {u"plain-id_1"_s, "/api/history/plain-id_1"},
        {u"a/b"_s, "/api/history/a%2Fb"},
        {u"x?all=1#f"_s, "/api/history/x%3Fall%3D1%23f"},
        {u"50% off"_s, "/api/history/50%25%20off"},
        {u"ü"_s, "/api/history/%C3%BC"},
        {u"..."_s, "/api/history/..."},
    };
    for (const auto& c : cases) {
        // Forgets the earlier rounds, so the single recorded request belongs to this id.
        fixture.clearRequests();
        ASSERT_TRUE(test::await(HistoryClient::deleteItem(c.id))) << c.target;
        const auto requests = fixture.requests();
        ASSERT_EQ(requests.size(), 1u) << c.target;
        EXPECT_EQ(requests[0].target, c.target);
        EXPECT_EQ(requests[0].method, "DELETE");
    }
}

TEST_F(HistoryClientTest, EmptyOrDotIdsAndSignedOutSendNothing) {
    // Encoding cannot rescue these ids. An empty one leaves a path that names no item, and URL
    // normalisation resolves "." and ".." away, so the request would address something other than
    // an item. They are refused before sending.
    for (const QString& id : {QString(), u"."_s, u".."_s}) {
        const auto result = test::await(HistoryClient::deleteItem(id));
        ASSERT_FALSE(result);
        EXPECT_TRUE(std::holds_alternative<InvalidRequest>(result.error().value()));
    }
    signOut();
    const auto listed = test::await(HistoryClient::list());
    const auto deleted = test::await(HistoryClient::deleteItem(u"x"_s));
    const auto cleared = test::await(HistoryClient::deleteAll());
    for (const auto* error : {&listed.error(), &deleted.error(), &cleared.error()}) {
        EXPECT_EQ(*error, ServiceError(NetworkError::notSignedIn()));
        EXPECT_EQ(error->diagnosticText(), u"notSignedIn"_s);
    }
    // Covers the three refused ids as well as the three signed-out calls, since the recording is
    // not cleared in between.
    EXPECT_TRUE(fixture.requests().empty());
}
