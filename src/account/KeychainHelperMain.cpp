// quillory-keychain: runs one operation on the session's keychain item and
// exits. The app asks it on standard input and reads the answer from its
// standard output, so the Secret Service client (libsecret, GLib's D-Bus
// client and their threads) lives only as long as the operation, never in
// the app that sits in the tray.
#include <QCoreApplication>
#include <QFile>

#include <qt6keychain/keychain.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/prctl.h>
#include <unistd.h>

#include "account/KeychainHelperProtocol.h"

using namespace corvane::keychain_helper;

int main(int argc, char** argv) {
    // It holds a session's tokens: it never outlives the app that asked,
    // however the app ended.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) return 2;  // the app ended before we got here
    QCoreApplication app(argc, argv);
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) return 2;
    const auto request = Request::decode(input.readAll());
    if (!request) {
        std::fprintf(stderr, "quillory-keychain: unreadable request\n");
        return 2;
    }
    // KWallet's first open asks the person to set up a wallet, and its open
    // call is not answered until they have: D-Bus gives up on the reply after
    // 25 s, while the dialog stays up and the wallet opens once it is
    // answered. Asked again then, as a keyring prompt is waited for.
    constexpr int walletDialogWaits = 12;
    int waits = 0;
    std::function<void()> start = [&] {
        QKeychain::Job* job = nullptr;
        switch (request->operation) {
        case Request::Operation::read: job = new QKeychain::ReadPasswordJob(request->service, &app); break;
        case Request::Operation::write: {
            auto* write = new QKeychain::WritePasswordJob(request->service, &app);
            write->setBinaryData(request->data);
            job = write;
            break;
        }
        case Request::Operation::remove: job = new QKeychain::DeletePasswordJob(request->service, &app); break;
        }
        job->setKey(request->key);
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        QObject::connect(job, &QKeychain::Job::finished, &app, [&app, &start, &waits, request](QKeychain::Job* done) {
            done->deleteLater();
            if (done->error() != QKeychain::NoError && done->errorString().contains(QLatin1String("org.freedesktop.DBus.Error.NoReply")) &&
                ++waits < walletDialogWaits) {
                std::fprintf(stderr, "quillory-keychain: the wallet has not answered yet, asking again\n");
                start();
                return;
            }
            Reply reply;
            reply.error = int(done->error());
            reply.errorString = done->errorString();
            if (request->operation == Request::Operation::read && done->error() == QKeychain::NoError)
                reply.data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
            QFile output;
            const QByteArray bytes = reply.encode();
            const bool sent = output.open(stdout, QIODevice::WriteOnly) && output.write(bytes) == bytes.size() && output.flush();
            app.exit(sent ? 0 : 1);
        });
        job->start();
    };
    start();
    return app.exec();
}
