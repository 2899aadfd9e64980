// A Retry-After header and the line the overlay makes of it.
#include "FuzzInput.h"
#include "capture/ImprovementClient.h"
#include "overlay/OverlayFailureKind.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto seconds = ImprovementClient::parseRetryAfter(fuzz::bytes(data, size));
    const auto line = retryAfterLine(seconds);
    // However large the wait, the line stays short.
    if (line && line->size() > 40) __builtin_trap();
    return 0;
}
