// A process that uses the network session and quits: run by HttpSessionTest.
// Once its application object is gone, Qt's network thread must end; the
// probe exits 1 when it still runs.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>

#include "FixtureService.h"
#include "QtTestSupport.h"
#include "core/HttpSession.h"

using namespace corvane;

int main(int argc, char** argv) {
    {
        QCoreApplication app(argc, argv);
        test::FixtureService fixture;
        fixture.script("GET", "/ping", test::FixtureService::json(200, std::string("{}")));
        HttpRequest request;
        request.url = QUrl(fixture.baseUrl() + QStringLiteral("/ping"));
        // The answer leaves a kept-alive connection on the network thread.
        if (!test::await(HttpSession::shared().send(request))) {
            std::fputs("no answer\n", stderr);
            return 2;
        }
    }
    // A thread whose event loop has ended still shows for a moment while it
    // exits; one nobody stopped stays.
    QByteArrayList threads;
    const auto networkThreads = [&threads] {
        threads.clear();
        int network = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (!comm.open(QIODevice::ReadOnly)) continue;
            threads << comm.readAll().trimmed();
            if (threads.last().startsWith("QNetworkAccess")) ++network;
        }
        return network;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (networkThreads() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (networkThreads() == 0) return 0;
    std::printf("threads still running: %s\n", threads.join(", ").constData());
    return 1;
}
