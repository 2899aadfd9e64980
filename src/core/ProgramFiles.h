#pragma once

#include <QString>

namespace corvane {

// Where a file the app ships beside its program (a helper program, a module
// loaded on first use) is: the installed copy, <program's folder>/../
// `installed` wherever the prefix is; else, for a program run from inside
// the build tree `buildRoot`, that tree's copy `built`. Empty when there is
// none. A program run from anywhere else never takes a file from the build
// tree's path, which on another machine anybody may have made.
QString locateProgramFile(const QString& programDir, const QString& installed, const QString& buildRoot,
                          const QString& built);

// The same for this program, with this build's tree.
QString locateProgramFile(const char* installed, const char* built);

}  // namespace corvane
