#pragma once

#include <QString>

namespace corvane {

// Creates `path` and any missing parents with owner-only access (0700),
// whatever the process's umask. A folder of the app's own that already exists
// loses any group and other access. True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

}  // namespace corvane
