/*
 * Builds a throwaway folder with an installed layout and a build tree, then looks up a helper from
 * several program folders. The installed copy answers for an installed program, the build tree's
 * copy for a program run inside that tree, and an empty string means neither applies.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/ProgramFiles.h"

using namespace corvane;

namespace {

// Makes the parent folders first, as QFile::open does not create them. A failed assertion here
// leaves this helper, not the calling test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(ProgramFiles, TheInstalledCopyFirstAndTheBuildTreesOnlyForAProgramRunFromIt) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    // An installed program and a build tree, each with its helper.
    touch(r + "/prefix/bin/app");
    touch(r + "/prefix/lib/app/helper");
    touch(r + "/build/lib/app/helper");
    touch(r + "/build/src/app/app");
    touch(r + "/build2/src/app/app");  // beside the tree, its name only starting alike
    const QString tree = r + "/build", built = r + "/build/lib/app/helper";
    const struct {
        const char* name;
        QString programDir;
        // Counts from the folder above programDir: with r/prefix/bin, lib/app/helper is found at
        // r/prefix/lib/app/helper.
        QString installed;
        QString expected;
    } cases[] = {
        {"installed", r + "/prefix/bin", "lib/app/helper", r + "/prefix/lib/app/helper"},
        {"run from the build tree", r + "/build/src/app", "lib/app/helper", built},
        {"installed without its helper", r + "/prefix/bin", "lib/app/missing", QString()},
        {"run from beside the build tree", r + "/build2/src/app", "lib/app/helper", QString()},
        {"run from a copy elsewhere", r, "lib/app/helper", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(locateProgramFile(c.programDir, c.installed, tree, built), c.expected);
    }
    // No copy anywhere.
    EXPECT_EQ(locateProgramFile(r + "/build/src/app", "lib/app/none", tree, r + "/build/lib/app/none"), QString());
}

}  // namespace
