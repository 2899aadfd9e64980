#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/HeapRelease.h"

using namespace corvane::platform;

namespace {

// Called through a pointer the compiler cannot see through, so it cannot drop
// allocations that are freed unused.
void* (*volatile allocate)(size_t) = std::malloc;

double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : -1;
}

}  // namespace

// A burst of small objects freed below one still in use (the top of the heap
// cannot shrink past it): only an explicit release gives their pages back.
TEST(HeapRelease, FreedPagesBelowALiveObjectGoBackToTheSystem) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library's own allocator is not in use";
#else
    std::vector<void*> burst;
    for (int i = 0; i < 32 * 1024; ++i) {
        burst.push_back(allocate(1000));
        std::memset(burst.back(), 1, 1000);
    }
    void* live = allocate(1000);
    std::memset(live, 1, 1000);
    for (void* block : burst) std::free(block);

    const double before = residentMb();
    releaseFreeHeap();
    const double after = residentMb();
    EXPECT_LT(after, before - 16) << before << " MB resident before, " << after << " MB after";
    std::free(live);
#endif
}
