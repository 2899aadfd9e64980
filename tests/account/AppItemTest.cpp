/*
 * Saves a session through the app's standard keychain and then searches for it with the separate
 * secret-tool program, so the item is shown to be in the shared store.
 */
#include <QProcess>

#include <QCoroTask>
#include <gtest/gtest.h>

#include "account/SessionKeychain.h"

using namespace corvane;

// The app's own item, checked from outside through the Secret Service.
TEST(SessionKeychainTest, AppItemLivesInTheSecretService) {
    auto& keychain = SessionKeychain::standard();
    EXPECT_EQ(keychain.service(), u"com.corvane.Corvane"_qs);
    EXPECT_EQ(keychain.key(), u"supabase.session.v1"_qs);
    StoredSession record{u"tok-a"_qs, u"tok-r"_qs, 1800000000.0, u"u-1"_qs, u"ada@example.com"_qs};
    QCoro::waitFor(keychain.save(record));

    QProcess lookup;
    lookup.start(u"secret-tool"_qs, {u"search"_qs, u"--all"_qs, u"--unlock"_qs, u"server"_qs, u"com.corvane.Corvane"_qs});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    // Both streams are joined so that the match does not depend on which one the tool prints the
    // attributes to.
    const QString out = QString::fromUtf8(lookup.readAllStandardOutput() + lookup.readAllStandardError());
    EXPECT_TRUE(out.contains(u"supabase.session.v1"_qs)) << out.toStdString();

    EXPECT_EQ(QCoro::waitFor(keychain.load()), record);
    // Clearing comes last because the search and load() need the record.
    EXPECT_TRUE(QCoro::waitFor(keychain.clear()));
    EXPECT_FALSE(QCoro::waitFor(keychain.load()));
}
