// Improvement cache: lookup hit and miss, and store, at 0, 100 and 200 rows.
// Each measured call includes the hop to the cache's worker thread and back.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchArgs.h"

#include <memory>

#include "capture/ImprovementCache.h"

using namespace corvane;

namespace {

// Runs a task to its end from ordinary code and returns its result. The runner coroutine writes
// into a local here, which stays alive because the loop does not leave until the value is there.
// processEvents returns at once when nothing is pending, so the wait spins instead of sleeping.
template <typename T>
T runSync(QCoro::Task<T> task) {
    std::optional<T> out;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<> { o->emplace(co_await std::move(t)); }(std::move(task), &out);
    while (!out) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::move(*out);
}

// The same for a task without a result, with a flag in place of the value.
void runSync(QCoro::Task<> task) {
    bool done = false;
    auto runner = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ImprovementResult sample(int i) {
    return ImprovementResult{QStringLiteral("writing"), QStringLiteral("Improved prompt number %1 with some length to it").arg(i), 0.8, true,
                             Explanation{{ExplanationChange{QStringLiteral("Clarified"), QStringLiteral("Because")}}}};
}

// Only the captured text varies, so equal numbers give equal keys.
QString keyFor(int i) {
    return ImprovementCache::keyText(QStringLiteral("Captured text number %1").arg(i), {}, std::nullopt, std::nullopt, ModelTier::fast);
}

// The directory is declared before the cache, so the cache is destroyed first and its file's
// folder is removed after it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ImprovementCache> cache;
    explicit Fixture(int rows) {
        cache = std::make_unique<ImprovementCache>(dir.path() + QStringLiteral("/bench.sqlite"));
        for (int i = 0; i < rows; ++i) runSync(cache->put(sample(i), keyFor(i)));
        if (rows == 0) runSync(cache->get(keyFor(-1)));  // open the database
    }
};

void BM_CacheHit(benchmark::State& state) {
    const int rows = int(state.range(0));
    // A hit needs row 0 to exist, so the run for 0 rows stores one.
    Fixture f(std::max(rows, 1));
    for (auto _ : state) benchmark::DoNotOptimize(runSync(f.cache->get(keyFor(0))));
}

void BM_CacheMiss(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    // The fixture stores numbers from 0 up, so a negative one is never found.
    for (auto _ : state) benchmark::DoNotOptimize(runSync(f.cache->get(keyFor(-42))));
}

void BM_CacheStore(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    // Starts far above the fixture's numbers, so each store uses a new key. The argument is
    // therefore the row count before the first iteration.
    int i = 100000;
    for (auto _ : state) {
        runSync(f.cache->put(sample(i), keyFor(i)));
        ++i;
    }
}

}  // namespace

BENCHMARK(BM_CacheHit)->Arg(0)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheMiss)->Arg(0)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheStore)->Arg(0)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, since runSync drives its event loop.
    QCoreApplication app(argc, argv);
    return corvane::bench::runBenchmarks(argc, argv);
}
