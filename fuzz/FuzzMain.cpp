// The entry of every fuzz target: libFuzzer's driver with the target's input
// function (libFuzzer's own main is left out, see cmake/Fuzzing.cmake).
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv, int (*callback)(const uint8_t*, size_t));

int main(int argc, char** argv) { return LLVMFuzzerRunDriver(&argc, &argv, &LLVMFuzzerTestOneInput); }
