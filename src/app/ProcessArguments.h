#pragma once

namespace corvane {

// The process's own command line, as others see it in /proc/<pid>/cmdline.
namespace ProcessArguments {

// Overwrites argument `index` in place with zero bytes and drops it from
// argv, so a sign-in link (which carries tokens) no longer shows in the
// process list. Returns false when `index` is out of range.
bool erase(int& argc, char** argv, int index);

}  // namespace ProcessArguments
}  // namespace corvane
