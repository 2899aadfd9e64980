// A sign-in link on the command line carries tokens, and every local user can
// read a process's arguments: the real program must wipe the link as soon as
// it has read it, when it starts for good and when it only hands the link on.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "QtTestSupport.h"
#include "app/SingleInstance.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

const QString link = u"quillory://auth-callback#access_token=SECRET-ACCESS&refresh_token=SECRET-REFRESH"_s;

QByteArray commandLine(qint64 pid) {
    QFile file(u"/proc/%1/cmdline"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Nothing answers here: the link's sign-in fails, which is not what is tested.
        env.insert(u"QUILLORY_AUTH_URL"_s, u"http://127.0.0.1:9"_s);
        env.insert(u"QUILLORY_SERVICE_URL"_s, u"http://127.0.0.1:9"_s);
        app.setProcessEnvironment(env);
        app.setProgram(QString::fromUtf8(QUILLORY_APP_PATH));
        app.setArguments({link});
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) app.kill();
            app.waitForFinished(2000);
        }
    }
    // Where the program looks for a running instance on this display.
    QString socketPath() const {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const QString path = SingleInstance::socketPath();
        qputenv("XDG_RUNTIME_DIR", saved);
        return path;
    }

    QTemporaryDir runtime;
    QProcess app;
};

TEST_F(CommandLineTest, TheFirstLaunchWipesTheLinkFromItsArguments) {
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));
    // Listening on the instance socket: past reading its arguments.
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(socketPath()); }, 20000));
    const QByteArray seen = commandLine(app.processId());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.startsWith(QByteArray(QUILLORY_APP_PATH) + '\0'));
    EXPECT_FALSE(seen.contains("SECRET")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("quillory://"));
}

// Setting Qt up can take a while on a busy desktop, and the link must be gone
// before it starts. Qt loads the C library's locale as it sets up; a locale
// whose files are one pipe holds the program there until the test has looked.
TEST_F(CommandLineTest, TheLinkIsWipedBeforeQtIsSetUp) {
    const QString locales = runtime.path() + u"/locales"_s;
    const QByteArray fifo = QFile::encodeName(locales + u"/pipe"_s);
    ASSERT_TRUE(QDir().mkpath(locales));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const char* categories[] = {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES",
                                "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                                "LC_IDENTIFICATION"};
    for (const QString name : {u"qq_QQ.UTF-8"_s, u"qq_QQ.utf8"_s}) {
        ASSERT_TRUE(QDir().mkpath(locales + u'/' + name));
        for (const char* category : categories)
            ASSERT_TRUE(QFile::link(u"../pipe"_s, locales + u'/' + name + u'/' + QLatin1String(category)));
    }
    QProcessEnvironment env = app.processEnvironment();
    env.insert(u"LOCPATH"_s, locales);
    env.insert(u"LC_ALL"_s, u"qq_QQ.UTF-8"_s);
    app.setProcessEnvironment(env);
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));
    // The pipe opens for writing once the program has opened it for reading.
    int writer = -1;
    ASSERT_TRUE(test::waitUntil([&] {
        writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }, 20000));
    const QByteArray seen = commandLine(app.processId());
    ::close(writer);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_FALSE(seen.contains("SECRET")) << seen.toStdString();
}

TEST_F(CommandLineTest, AForwardingLaunchWipesTheLinkBeforeHandingItOn) {
    // A running instance that takes the message but answers only once the
    // forwarding process has been looked at.
    QLocalServer running;
    ASSERT_TRUE(running.listen(socketPath()));
    QByteArray received;
    QByteArray seenWhileForwarding;
    QObject::connect(&running, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = running.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] {
            received += socket->readAll();
            if (!received.endsWith('\n')) return;
            seenWhileForwarding = commandLine(app.processId());
            socket->write("ok\n");
            socket->flush();
        });
    });
    app.start();
    ASSERT_TRUE(app.waitForStarted(5000));
    ASSERT_TRUE(test::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(received, "link " + link.toUtf8() + '\n') << "the link itself is handed on whole";
    ASSERT_FALSE(seenWhileForwarding.isEmpty());
    EXPECT_FALSE(seenWhileForwarding.contains("SECRET")) << seenWhileForwarding.toStdString();
}

}  // namespace
