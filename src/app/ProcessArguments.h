#pragma once

#include <QStringList>

namespace corvane {

// The process's own command line, as others see it in /proc/<pid>/cmdline.
namespace ProcessArguments {

// Overwrites argument `index` in place with zero bytes and drops it from
// argv, so a sign-in link (which carries tokens) no longer shows in the
// process list. Returns false when `index` is out of range.
bool erase(int& argc, char** argv, int index);

// Reads the whole command line, then wipes every argument that is not an
// option (the sign-in link) from argv as above. Called first thing, so the
// link leaves the process list before anything slow runs. Returns the
// arguments as given, argv[0] first.
QStringList take(int& argc, char** argv);

}  // namespace ProcessArguments
}  // namespace corvane
