// Edge counters for libFuzzer from g++'s -fsanitize-coverage=trace-pc.
//
// g++ calls __sanitizer_cov_trace_pc() on every edge; libFuzzer's own handler
// of that call refuses to run. The link redirects the calls here
// (-Wl,--wrap=__sanitizer_cov_trace_pc), where each calling address bumps one
// of 64 Ki 8-bit counters that libFuzzer reads as coverage. This file itself is
// not instrumented.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

namespace {

constexpr std::size_t counterCount = std::size_t(1) << 16;
alignas(64) uint8_t counters[counterCount];

__attribute__((constructor)) void registerCounters() { __sanitizer_cov_8bit_counters_init(counters, counters + counterCount); }

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __wrap___sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    uint8_t& counter = counters[(pc ^ (pc >> 16)) & (counterCount - 1)];
    if (counter != 0xff) ++counter;
}

// g++ also traces floating-point comparisons, which libFuzzer does not use.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
