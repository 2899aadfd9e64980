/*
 * Runs sessions through a test keychain and checks the exact JSON a save leaves in the item, which
 * stored texts load back as a session, and how saving, clearing and the signed-out record follow
 * one another. QCoro::waitFor runs each coroutine to its end, so the raw item is read only after
 * the write has finished. A test makes one TestKeychain for all its steps, so a case overwrites
 * what the case before it stored.
 */
#include <QProcess>

#include <QCoroTask>
#include <gtest/gtest.h>

#include "AccountTestSupport.h"
#include "core/Log.h"

using namespace corvane;
using corvane::test::TestKeychain;

TEST(SessionKeychainTest, RecordsRoundTripThroughTheKeyring) {
    StoredSession full;
    full.accessToken = u"access-1"_qs;
    full.refreshToken = u"refresh-1"_qs;
    // A quarter is exact in binary, so the value survives being written as decimal text and can be
    // compared with ==.
    full.expiresAt = 1800000000.25;
    full.userId = u"6F1C2F9E-6A53-4D43-9D0E-0B3B7F3F5A10"_qs;
    full.email = u"ada@example.com"_qs;
    StoredSession minimal;
    minimal.accessToken = u"a"_qs;
    minimal.refreshToken = u"r"_qs;

    const struct {
        StoredSession record;
        QByteArray json;
    } cases[] = {
        {full,
         R"({"accessToken":"access-1","email":"ada@example.com","expiresAt":1800000000.25,"refreshToken":"refresh-1","userId":"6F1C2F9E-6A53-4D43-9D0E-0B3B7F3F5A10"})"},
        {minimal, R"({"accessToken":"a","refreshToken":"r"})"},
    };
    TestKeychain keychain;
    for (const auto& c : cases) {
        QCoro::waitFor(keychain.save(c.record));
        // Compared as bytes: the keys come in alphabetical order, and a field that is not set is
        // left out instead of written as null.
        EXPECT_EQ(keychain.raw(), c.json);
        const auto loaded = QCoro::waitFor(keychain.load());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(*loaded, c.record);
    }
}

TEST(SessionKeychainTest, UnreadableItemsReadAsNoSessionAndStay) {
    // The two flags are separate because the empty item gives no session and yet logs no error.
    // Null and unknown fields are accepted, and so is an expiry already past; a quoted number or a
    // missing token is not.
    const struct {
        QByteArray stored;
        bool loads;
        bool logsError;
    } cases[] = {
        {R"({"accessToken":"a","refreshToken":"r","expiresAt":null,"userId":null,"email":null,"extra":1})", true, false},
        {R"({"accessToken":"a","refreshToken":"r","expiresAt":1700000000})", true, false},
        {R"({"accessToken":"a","refreshToken":"r","expiresAt":"1700000000"})", false, true},
        {R"({"accessToken":"a"})", false, true},
        {R"({"accessToken":1,"refreshToken":"r"})", false, true},
        {"not json", false, true},
        {"", false, false},  // the signed-out record
    };
    TestKeychain keychain;
    for (const auto& c : cases) {
        ASSERT_TRUE(QCoro::waitFor(keychain.writeItem(c.stored)));
        // Made anew for each case and after the write, so the count covers this load alone.
        LogCapture logs;
        EXPECT_EQ(QCoro::waitFor(keychain.load()).has_value(), c.loads) << c.stored.constData();
        EXPECT_EQ(logs.count(Log::Level::Error, u"Failed to load session: "_qs, u"keychain"_qs), c.logsError ? 1 : 0)
            << c.stored.constData();
        EXPECT_EQ(keychain.raw(), c.stored) << "a faulty item stays until the next save or clear";
    }
}

TEST(SessionKeychainTest, SaveReplacesAndClearRemoves) {
    TestKeychain keychain;
    LogCapture logs;
    EXPECT_FALSE(QCoro::waitFor(keychain.load()));
    EXPECT_TRUE(logs.entries().empty()) << "no item is no error";

    // The empty user id is what the log line below shows as "unknown".
    StoredSession first{u"a1"_qs, u"r1"_qs, std::nullopt, QString(), std::nullopt};
    StoredSession second{u"a2"_qs, u"r2"_qs, 5.0, u"user-2"_qs, std::nullopt};
    QCoro::waitFor(keychain.save(first));
    EXPECT_EQ(logs.count(Log::Level::Debug, u"Saved session for user=unknown"_qs), 1);
    QCoro::waitFor(keychain.save(second));
    EXPECT_EQ(logs.count(Log::Level::Debug, u"Saved session for user=user-2"_qs), 1);
    EXPECT_EQ(QCoro::waitFor(keychain.load()), second);

    EXPECT_TRUE(QCoro::waitFor(keychain.clear()));
    EXPECT_FALSE(keychain.raw());
    EXPECT_TRUE(QCoro::waitFor(keychain.clear())) << "clearing without an item succeeds";
    // The capture spans the whole test, so the clear that found no item is counted as well.
    EXPECT_EQ(logs.count(Log::Level::Debug, u"Cleared session"_qs), 2);

    QCoro::waitFor(keychain.save(second));
    EXPECT_TRUE(QCoro::waitFor(keychain.saveSignedOutRecord()));
    EXPECT_FALSE(QCoro::waitFor(keychain.load()));
    EXPECT_EQ(logs.count(Log::Level::Error, QString()), 0);
    EXPECT_FALSE(logs.allText().contains(u"a2"_qs)) << "tokens are never logged";
}

