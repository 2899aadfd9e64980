/*
 * Walks the absolute path from the root down, creating each missing folder for its owner alone,
 * then checks and tightens the last one.
 */
#include "core/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace corvane {

bool makePrivateFolder(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) continue;
        // mkdir's mode is reduced by the umask, never widened; chmod makes it exact.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
        ::chmod(native.constData(), 0700);
    }
    const QByteArray leaf = QFile::encodeName(absolute);
    struct stat st {};
    if (::stat(leaf.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Only the last folder is tightened, and only if this user owns it, so 0750 becomes 0700;
    // parents that already existed keep their mode.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(leaf.constData(), st.st_mode & 0700);
    return true;
}

}  // namespace corvane
