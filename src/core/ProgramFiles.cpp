/*
 * Finds a shipped file by trying the installed place first and the build tree's copy second.
 */
#include "core/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "core/BuildConfigValues.h"

namespace corvane {

QString locateProgramFile(const QString& programDir, const QString& installed, const QString& buildRoot,
                          const QString& built) {
    const QString beside = QDir::cleanPath(programDir + QStringLiteral("/../") + installed);
    if (QFileInfo(beside).isFile()) return beside;
    const QString program = QDir(programDir).canonicalPath();
    const QString tree = QDir(buildRoot).canonicalPath();
    // The added slashes keep /src/build2 from counting as inside /src/build. Canonical paths have
    // symlinks resolved, and are empty for a folder that does not exist, which rules the build
    // tree out.
    const bool inTree = !program.isEmpty() && !tree.isEmpty() && (program + u'/').startsWith(tree + u'/');
    if (inTree && QFileInfo(built).isFile()) return built;
    return {};
}

QString locateProgramFile(const char* installed, const char* built) {
    return locateProgramFile(QCoreApplication::applicationDirPath(), QString::fromUtf8(installed),
                             QStringLiteral(QUILLORY_CFG_BUILD_ROOT), QString::fromUtf8(built));
}

}  // namespace corvane
