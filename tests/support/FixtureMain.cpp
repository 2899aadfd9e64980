// quillory-fixture: the fixture service as its own process, for end-to-end
// tests and for trying the app without an account.
#include <QCoreApplication>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>

#include "FixtureService.h"

namespace {
// The handler does nothing but set this flag, since little else may be done inside a signal
// handler; the loop in main polls it.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Canned Quillory service on 127.0.0.1"));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The constructor binds and starts its own thread, so main needs no event loop, and returning
    // from main stops the service.
    corvane::test::FixtureService service(parser.value(portOption).toInt());
    // With port 0 this line is how the caller learns the port; without the flush it would sit in
    // the buffer of a piped stdout.
    std::printf("listening on %s\n", service.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    while (!stopRequested) ::usleep(50 * 1000);
    return 0;
}
