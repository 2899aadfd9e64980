#include "platform/HeapRelease.h"

// Any C library header defines __GLIBC__ on glibc; without one first, the
// checks below would always take the empty branch.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void configureHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace corvane::platform
