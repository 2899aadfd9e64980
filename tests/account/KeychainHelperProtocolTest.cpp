/*
 * Checks the text format spoken between the app and its keychain helper by encoding requests and
 * replies, decoding them again and comparing field by field, then by feeding the decoders damaged
 * input. The cases show one field per line, each base64 encoded and closed by a newline, with an
 * empty field leaving an empty line.
 */
#include <gtest/gtest.h>

#include "account/KeychainHelperProtocol.h"

using namespace corvane::keychain_helper;

namespace {

TEST(KeychainHelperProtocol, RequestsAndRepliesArriveAsSent) {
    // Values that would end or add a field if they were written as they are.
    const QByteArray awkward("{\"a\":1}\nwrite\n\0\xff", 16);
    // Every operation carries the same awkward values, so a newline in the service, key or data
    // must not shift the fields after it.
    for (const auto operation : {Request::Operation::read, Request::Operation::write, Request::Operation::remove}) {
        const Request sent{operation, QStringLiteral("com.example.Ü\nx"), QStringLiteral("key\n"), awkward};
        const auto got = Request::decode(sent.encode());
        // Stops the test here on failure, since the lines below dereference the result.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->operation, operation);
        EXPECT_EQ(got->service, sent.service);
        EXPECT_EQ(got->key, sent.key);
        EXPECT_EQ(got->data, awkward);
    }
    for (const Reply sent : {Reply{0, {}, awkward}, Reply{1, QStringLiteral("Entry not found"), {}},
                             Reply{5, QStringLiteral("No keychain service\navailable"), {}}}) {
        const auto got = Reply::decode(sent.encode());
        ASSERT_TRUE(got);
        EXPECT_EQ(got->error, sent.error);
        EXPECT_EQ(got->errorString, sent.errorString);
        EXPECT_EQ(got->data, sent.data);
    }
}

TEST(KeychainHelperProtocol, AnythingElseIsRefused) {
    const QByteArray read = Request{Request::Operation::read, QStringLiteral("s"), QStringLiteral("k"), {}}.encode();
    // Carries data so that its last field is not empty.
    const QByteArray reply = Reply{0, {}, "secret"}.encode();
    // Each case damages a request and a reply in the same way. To drop a field, the search for a
    // newline starts at size - 2, stepping over the closing one, and the text is kept up to the
    // newline it finds.
    const struct {
        const char* name;
        QByteArray request;
        QByteArray reply;
    } cases[] = {
        {"nothing", {}, {}},
        {"cut short", read.chopped(1), reply.chopped(1)},
        {"a field too many", read + "AA==\n", reply + "AA==\n"},
        {"a field missing", read.left(read.lastIndexOf('\n', read.size() - 2) + 1),
         reply.left(reply.lastIndexOf('\n', reply.size() - 2) + 1)},
        {"not base64", QByteArray("cmVhZA==\n*\n?\n\n"), QByteArray("MA==\n!!\n\n")},
        {"unknown operation or code", QByteArray("ZXJhc2U=\ncw==\naw==\n\n"), QByteArray("bm9uZQ==\n\n\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Request::decode(c.request));
        EXPECT_FALSE(Reply::decode(c.reply));
    }
}

}  // namespace
