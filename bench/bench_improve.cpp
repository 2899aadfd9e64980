// One improve through ImprovementClient (cache miss) against the fixture
// service, next to a bare QNetworkAccessManager POST of the same body to the
// same fixture, in one run; the client with its cache prepared at launch as
// the app does, and with a cache that was not.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

void BM_ImproveThroughClient(benchmark::State& state) {
    QTemporaryDir dir;
    ImprovementCache cache(dir.path() + QStringLiteral("/bench.sqlite"));
    // Prepared as the app does at launch (1), or not (0: every lookup waits for the database thread).
    if (state.range(0)) runSync(cache.prepare());
    ImprovementClient client(cache, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench-token"); });
    int i = 0;
    for (auto _ : state) {
        ImprovementClient::ImproveInput in;
        in.text = QStringLiteral("Write a short poem about the sea, number %1").arg(i++);
        in.modelTier = ModelTier::fast;
        auto r = runSync(client.improve(in));
        if (!r) state.SkipWithError("improve failed");
    }
}

void BM_BarePost(benchmark::State& state) {
    QNetworkAccessManager nam;
    const QUrl url(fixture->baseUrl() + QStringLiteral("/api/improve"));
    int i = 0;
    for (auto _ : state) {
        ImprovementClient::ImproveInput in;
        in.text = QStringLiteral("Write a short poem about the sea, number %1").arg(i++);
        const QByteArray body = QJsonDocument(ImprovementClient::improveBody(in, ModelTier::fast)).toJson(QJsonDocument::Compact);
        QNetworkRequest req(url);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        req.setRawHeader("Authorization", "Bearer bench-token");
        QNetworkReply* reply = nam.post(req, body);
        while (!reply->isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        benchmark::DoNotOptimize(reply->readAll());
        reply->deleteLater();
    }
}

}  // namespace

BENCHMARK(BM_BarePost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImproveThroughClient)->ArgName("prepared")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FixtureService service;
    fixture = &service;
    qputenv("QUILLORY_SERVICE_URL", service.baseUrl().toUtf8());
    return corvane::bench::runBenchmarks(argc, argv);
}
