#include "app/ProcessArguments.h"

#include <cstring>

namespace corvane::ProcessArguments {

bool erase(int& argc, char** argv, int index) {
    if (index <= 0 || index >= argc || !argv[index]) return false;
    // The kernel reports the bytes of the original argument area, so the
    // text itself is wiped, not only the pointer to it.
    std::memset(argv[index], 0, std::strlen(argv[index]));
    for (int i = index; i < argc - 1; ++i) argv[i] = argv[i + 1];
    --argc;
    argv[argc] = nullptr;
    return true;
}

}  // namespace corvane::ProcessArguments
