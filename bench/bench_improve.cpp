// One improve through ImprovementClient (cache miss) against the fixture
// service, next to a bare QNetworkAccessManager POST of the same body to the
// same fixture, in one run; the client with its cache prepared at launch as
// the app does, and with a cache that was not; then the two in turns within
// one benchmark, whose `ratio` counter is the client's time over the bare one.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchArgs.h"

#include "FixtureService.h"
#include "capture/ImprovementClient.h"

using namespace corvane;
using corvane::test::FixtureService;

namespace {

FixtureService* fixture = nullptr;

template <typename T>
T runSync(QCoro::Task<T> task) {
    std::optional<T> out;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<> { o->emplace(co_await std::move(t)); }(std::move(task), &out);
    while (!out) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return std::move(*out);
}

void runSync(QCoro::Task<> task) {
    bool done = false;
    auto runner = [](QCoro::Task<> t, bool* d) -> QCoro::Task<> { co_await std::move(t); *d = true; }(std::move(task), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString promptNumber(int i) { return QStringLiteral("Write a short poem about the sea, number %1").arg(i); }

// One improve through the client: a fresh prompt, so the cache misses.
bool improveThroughClient(ImprovementClient& client, int i) {
    ImprovementClient::ImproveInput in;
    in.text = promptNumber(i);
    in.modelTier = ModelTier::fast;
    return runSync(client.improve(in)).has_value();
}

// The same request as a bare POST: the same body and headers, nothing else.
void barePost(QNetworkAccessManager& nam, const QUrl& url, int i) {
    ImprovementClient::ImproveInput in;
    in.text = promptNumber(i);
    const QByteArray body = QJsonDocument(ImprovementClient::improveBody(in, ModelTier::fast)).toJson(QJsonDocument::Compact);
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setRawHeader("Authorization", "Bearer bench-token");
    QNetworkReply* reply = nam.post(req, body);
    while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    benchmark::DoNotOptimize(reply->readAll());
    reply->deleteLater();
}

QUrl improveUrl() { return QUrl(fixture->baseUrl() + QStringLiteral("/api/improve")); }

auto benchToken() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench-token"); }

void BM_ImproveThroughClient(benchmark::State& state) {
    QTemporaryDir dir;
    ImprovementCache cache(dir.path() + QStringLiteral("/bench.sqlite"));
    // Prepared as the app does at launch (1), or not (0: every lookup waits for the database thread).
    if (state.range(0)) runSync(cache.prepare());
    ImprovementClient client(cache, benchToken);
    int i = 0;
    for (auto _ : state)
        if (!improveThroughClient(client, i++)) state.SkipWithError("improve failed");
}

void BM_BarePost(benchmark::State& state) {
    QNetworkAccessManager nam;
    const QUrl url = improveUrl();
    int i = 0;
    for (auto _ : state) barePost(nam, url, i++);
}

// The two side by side: each iteration makes one bare POST and one improve
// through the client (prepared cache), in turns of order, and times each.
// Whatever the machine does over the run weighs on both alike, so the ratio
// (of the two medians) holds still where two separate runs drift apart.
void BM_ClientOverBarePost(benchmark::State& state) {
    QTemporaryDir dir;
    ImprovementCache cache(dir.path() + QStringLiteral("/bench.sqlite"));
    runSync(cache.prepare());
    ImprovementClient client(cache, benchToken);
    QNetworkAccessManager nam;
    const QUrl url = improveUrl();
    using Clock = std::chrono::steady_clock;
    using Us = std::chrono::duration<double, std::micro>;
    std::vector<double> bare, through;
    int i = 0;
    for (auto _ : state) {
        const bool clientFirst = i % 2;
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if ((turn == 0) == clientFirst) {
                if (!improveThroughClient(client, i)) state.SkipWithError("improve failed");
                through.push_back(Us(Clock::now() - t0).count());
            } else {
                barePost(nam, url, i);
                bare.push_back(Us(Clock::now() - t0).count());
            }
        }
        ++i;
    }
    // Medians: a call now and then held up by the machine moves neither.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double bareMedian = median(bare);
    state.counters["bare_us"] = bareMedian;
    state.counters["client_us"] = median(through);
    state.counters["ratio"] = bareMedian > 0 ? median(through) / bareMedian : 0.0;
}

}  // namespace

BENCHMARK(BM_BarePost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImproveThroughClient)->ArgName("prepared")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientOverBarePost)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FixtureService service;
    fixture = &service;
    qputenv("QUILLORY_SERVICE_URL", service.baseUrl().toUtf8());
    return corvane::bench::runBenchmarks(argc, argv);
}
