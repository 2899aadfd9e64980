/*
 * Runs a bench program's registered benchmarks through Google Benchmark, adding default flags to a
 * copy of the command line before the library parses it.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace corvane::bench {

// Runs the registered benchmarks with five repetitions reported as aggregates,
// unless the command line says otherwise (--benchmark_repetitions=N,
// --benchmark_report_aggregates_only=false).
inline int runBenchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    // Matches by prefix, so a flag counts as given with whatever value follows its name.
    auto given = [&](std::string_view flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string_view(argv[i]).starts_with(flag)) return true;
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_report_aggregates_only")) args.push_back(aggregates);
    // Counted before the terminator is added: argc leaves out the closing null. Initialize then
    // removes the flags it knows, and a leftover argument ends the run with 1.
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace corvane::bench
