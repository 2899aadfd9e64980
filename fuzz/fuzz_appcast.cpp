// The update feed.
#include "FuzzInput.h"
#include "design/UpdaterService.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString error;
    const auto release = UpdaterService::newestRelease(fuzz::bytes(data, size), &error);
    // Only secure web pages are ever offered.
    if (release && release->downloadPage.scheme() != QLatin1String("https")) __builtin_trap();
    return 0;
}
