/*
 * Runs the preferences store against files in a temporary folder that each test gets for itself,
 * with signal spies counting what the store reports. The first tests cover reopening, strict reads
 * and change signals. The last two make saving impossible, by a bad folder or a held lock, and
 * expect one saveFailed, canSave() false and values still served from memory; both end with a
 * writable store as the counter-check.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "FileMode.h"
#include "core/UserDefaults.h"

using namespace corvane;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The prefs folder does not exist yet, so a store opened here has to create it before saving.
    QString path() const { return dir.path() + QStringLiteral("/prefs/quillory.ini"); }
};

TEST_F(UserDefaultsTest, FileIsOwnerOnlyAndValuesSurviveReopen) {
    {
        UserDefaults d(path());
        d.setBool(QStringLiteral("Corvane.onboardingComplete"), true);
        d.setInteger(QStringLiteral("Corvane.hotkey.keyCode"), 49);
        d.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
        d.setData(QStringLiteral("Corvane.transforms.v1"), QByteArray("[{\"id\":\"a\"}]"));
    }
    EXPECT_EQ(test::fileMode(path()), 0600);
    // The scope above has closed the first store, so these values come from the file and not from
    // its memory.
    UserDefaults d(path());
    EXPECT_TRUE(d.boolValue(QStringLiteral("Corvane.onboardingComplete"), false));
    EXPECT_EQ(d.integer(QStringLiteral("Corvane.hotkey.keyCode"), 0), 49);
    EXPECT_EQ(d.string(QStringLiteral("Corvane.modelTier")), QStringLiteral("great"));
    EXPECT_EQ(d.data(QStringLiteral("Corvane.transforms.v1")), QByteArray("[{\"id\":\"a\"}]"));
}

TEST_F(UserDefaultsTest, StrictReadsFallBackOnValuesOfTheWrongKind) {
    UserDefaults d(path());
    d.setString(QStringLiteral("a"), QStringLiteral("yes"));
    d.setString(QStringLiteral("b"), QStringLiteral("12abc"));
    d.setData(QStringLiteral("c"), QByteArray("bytes"));
    // Reading one key with both fallbacks shows that "yes" is not taken as a bool: the calls
    // return true and then false, each its own fallback. Likewise 12abc gives 7, not a leading 12.
    EXPECT_TRUE(d.boolValue(QStringLiteral("a"), true));
    EXPECT_FALSE(d.boolValue(QStringLiteral("a"), false));
    EXPECT_EQ(d.integer(QStringLiteral("b"), 7), 7);
    // Strings and byte arrays are separate kinds: bytes do not read as a string, nor a string as
    // bytes.
    EXPECT_FALSE(d.string(QStringLiteral("c")).has_value());
    EXPECT_FALSE(d.data(QStringLiteral("a")).has_value());
    EXPECT_EQ(d.string(QStringLiteral("missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_FALSE(d.number(QStringLiteral("a")).has_value());
}

TEST_F(UserDefaultsTest, ChangeSignalOnlyForRealChanges) {
    UserDefaults d(path());
    QSignalSpy spy(&d, &UserDefaults::valueChanged);
    d.setString(QStringLiteral("k"), QStringLiteral("v"));
    d.setString(QStringLiteral("k"), QStringLiteral("v"));
    d.remove(QStringLiteral("k"));
    d.remove(QStringLiteral("k"));
    // The first set and the first remove count; the repeated set and the remove of an absent key
    // do not.
    EXPECT_EQ(spy.count(), 2);
}

// A folder that cannot take the file: values keep working from memory and the
// failure is reported once, however many changes follow.
TEST_F(UserDefaultsTest, UnwritableFolderIsReportedOnceAndValuesStayInMemory) {
    QFile blocker(dir.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* name;
        QString path;
    };
    // A plain file stands where a parent folder is needed, so the path cannot be created, whoever
    // runs the test.
    std::vector<Case> cases{{"folder path runs through a file", blocker.fileName() + QStringLiteral("/corvane/quillory.ini")}};
    if (::geteuid() != 0) {
        // Permission bits do not stop the superuser.
        QDir().mkpath(dir.path() + QStringLiteral("/readonly"));
        QFile::setPermissions(dir.path() + QStringLiteral("/readonly"), QFile::ReadOwner | QFile::ExeOwner);
        cases.push_back({"read-only folder", dir.path() + QStringLiteral("/readonly/quillory.ini")});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults d(c.path);
        // A new store counts as able to save; the bad path shows at the first change.
        EXPECT_TRUE(d.canSave()) << "nothing was lost yet";
        QSignalSpy failed(&d, &UserDefaults::saveFailed);
        d.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
        d.setBool(QStringLiteral("Corvane.onboardingComplete"), true);
        EXPECT_FALSE(d.canSave());
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(d.string(QStringLiteral("Corvane.modelTier")), QStringLiteral("great"));
        EXPECT_TRUE(d.boolValue(QStringLiteral("Corvane.onboardingComplete"), false));
    }

    UserDefaults writable(path());
    QSignalSpy failed(&writable, &UserDefaults::saveFailed);
    writable.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
    EXPECT_TRUE(writable.canSave());
    EXPECT_EQ(failed.count(), 0);
}

// The lock beside the file cannot be taken (another process holds it, or it
// is stale where it cannot be removed): changes are not saved, and nothing
// waits for the lock, neither a change nor closing the store.
TEST_F(UserDefaultsTest, ALockThatCannotBeTakenIsAFolderThatCannotBeSaved) {
    {
        // Creates the folder and the file, so there is a value to read and a place for the lock
        // file.
        UserDefaults first(path());
        first.setString(QStringLiteral("Corvane.appearance"), QStringLiteral("dark"));
    }
    // The test itself holds the lock in place of another process; the zero timeout makes tryLock
    // answer at once.
    QLockFile held(path() + QStringLiteral(".lock"));
    ASSERT_TRUE(held.tryLock(0));
    QElapsedTimer clock;
    clock.start();
    {
        UserDefaults d(path());
        QSignalSpy failed(&d, &UserDefaults::saveFailed);
        EXPECT_EQ(d.string(QStringLiteral("Corvane.appearance")), QStringLiteral("dark")) << "reads need no lock";
        d.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
        d.setBool(QStringLiteral("Corvane.onboardingComplete"), true);
        EXPECT_FALSE(d.canSave());
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(d.string(QStringLiteral("Corvane.modelTier")), QStringLiteral("great"));
    }
    // Read after the scope closes, so the time covers opening, both changes and the destructor.
    EXPECT_LT(clock.elapsed(), 5000) << "waited for the lock";
    held.unlock();

    // The same path saves once the lock is free, so the failure above came from the lock.
    UserDefaults writable(path());
    QSignalSpy failed(&writable, &UserDefaults::saveFailed);
    writable.setString(QStringLiteral("Corvane.modelTier"), QStringLiteral("great"));
    EXPECT_TRUE(writable.canSave());
    EXPECT_EQ(failed.count(), 0);
}

}  // namespace
