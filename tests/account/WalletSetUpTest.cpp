// The session's keychain item on a fresh KDE Plasma desktop (run inside
// scripts/desktop-session.sh kde), where the first open of the wallet brings
// up KWallet's set-up dialog and its person takes their time over it
// (QUILLORY_WALLET_ANSWER_AFTER): longer than D-Bus waits for the reply to
// the open. What is saved meanwhile is kept once they have answered.
#include <QCoroTask>
#include <gtest/gtest.h>

#include "AccountTestSupport.h"

using namespace corvane;
using corvane::test::TestKeychain;

TEST(WalletSetUpTest, ASaveWaitsForThePersonToSetUpTheWallet) {
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP") != u"KDE"_qs) GTEST_SKIP() << "not a KDE Plasma session";
    StoredSession session;
    session.accessToken = u"access-1"_qs;
    session.refreshToken = u"refresh-1"_qs;
    session.email = u"ada@example.com"_qs;
    TestKeychain keychain;
    ASSERT_TRUE(QCoro::waitFor(keychain.save(session)));
    const auto loaded = QCoro::waitFor(keychain.load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, session);
}
