#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/CorvaneApp.h"
#include "app/DesktopScale.h"
#include "app/PlatformChoice.h"
#include "app/ProcessArguments.h"
#include "app/SingleInstance.h"
#include "core/BuildConfig.h"
#include "design/AccessibleRoles.h"
#include "platform/HeapRelease.h"

namespace {

void describe(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(corvane::BuildConfig::version());
    Q_UNUSED(app);
}

// SIGTERM, SIGINT and SIGHUP (the session ending) end the app like its Quit
// item, so the hotkeys are released and a borrowed clipboard goes back.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void quitOnTerminationSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
        corvane::CorvaneApp::quit();
    });
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// A running instance holds the socket but did not take what we handed it
// (stopped or hung): a second full instance would fight it for the hotkey and
// the tray.
int refuseBesideUnresponsive(qint64 holderPid) {
    const QByteArray pid = holderPid > 0 ? " (process " + QByteArray::number(holderPid) + ")" : "";
    std::fprintf(stderr,
                 "quillory: Quillory is already running%s but does not respond. Not starting a second copy; "
                 "end or resume the running one, then try again.\n",
                 pid.constData());
    return 1;
}

// Hands `message` to a running instance. A busy instance (drawing, or under a
// debugger's weight) may take a while to answer; a message once sent is never
// sent again, or a slow instance would act on one link twice. The exit code
// when this launch ends here, nothing when no instance listens.
std::optional<int> handOverToRunning(const corvane::SingleInstance::Message& message) {
    using Result = corvane::SingleInstance::Handover::Result;
    const auto handover = corvane::SingleInstance::handOver(message, 10000);
    if (handover.result == Result::taken) return 0;
    if (handover.result == Result::unanswered) return refuseBesideUnresponsive(handover.holderPid);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using corvane::SingleInstance;
    corvane::platform::configureHeap();
    // A sign-in link carries tokens, and every local user can read a
    // process's command line: it leaves argv before anything else runs.
    const QStringList arguments = corvane::ProcessArguments::take(argc, argv);
    std::optional<SingleInstance::Message> message;
    {
        // Options are read without a display, so --help and --version work anywhere,
        // and a later launch hands its argument over without opening one.
        QCoreApplication pre(argc, argv);
        describe(pre);
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Quillory: select text anywhere, press the hotkey, get a better prompt."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument(QStringLiteral("link"), QStringLiteral("A sign-in link to open."),
                                     QStringLiteral("[link]"));
        parser.process(arguments);
        SingleInstance::Message m;
        if (!parser.positionalArguments().isEmpty()) {
            m.kind = SingleInstance::Message::Kind::link;
            m.link = parser.positionalArguments().constFirst();
        }
        message = m;
        // No instance would take it, and a real sign-in link is a few
        // kilobytes at most.
        if (SingleInstance::encode(m).size() > SingleInstance::maxMessageBytes) {
            std::fprintf(stderr, "quillory: The link is too long (%lld bytes; at most 16 KB). It was not opened.\n",
                         static_cast<long long>(m.link.toUtf8().size()));
            return 1;
        }
        if (const auto exit = handOverToRunning(m)) return *exit;
    }

    // GTK's window scale, which Qt does not read on its own.
    corvane::desktop_scale::apply();
    std::vector<char*> qtArguments = corvane::platform_choice::withPlatform(argc, argv);
    int qtArgumentCount = int(qtArguments.size()) - 1;
    QApplication app(qtArgumentCount, qtArguments.data());
    describe(app);
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(app);

    SingleInstance instance;
    if (!instance.listen()) {
        // Another instance started at the same moment: hand over to it.
        if (const auto exit = handOverToRunning(*message)) return *exit;
        if (instance.holderPid() != 0) return refuseBesideUnresponsive(instance.holderPid());
        std::fprintf(stderr, "quillory: cannot set up the single-instance socket\n");
    }
    // Before any window is asked for: a screen reader meets our own roles first.
    corvane::accessibility::installFactory();
    corvane::CorvaneApp quillory;
    quillory.attach(instance);
    quillory.start();
    if (message->kind == SingleInstance::Message::Kind::link) quillory.delegate().handleGetURLEvent(message->link);
    return app.exec();
}
