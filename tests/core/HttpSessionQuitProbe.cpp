// A process that uses the network session and quits: run by HttpSessionTest.
// After its application object is gone it lists the threads still running
// and exits 1 when Qt's network thread is among them.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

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
    int network = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        const QByteArray name = comm.readAll().trimmed();
        std::printf("thread %s\n", name.constData());
        if (name.startsWith("QNetworkAccess")) ++network;
    }
    return network == 0 ? 0 : 1;
}
