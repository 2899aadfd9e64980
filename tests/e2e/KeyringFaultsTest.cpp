// The app under keyring faults and a stopped instance, with real processes.
// Each suite runs on a private bus from private-keyring.sh: LockedKeyringTest
// with a Secret Service of its own, whose collection it locks (the unlock
// prompt then stays open on the test's display), NoSecretServiceTest and
// HungInstanceTest with no Secret Service at all.
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include "EndToEndProcesses.h"
#include "FixtureService.h"
#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "app/CVMainWindow.h"
#include "app/MainWindowNotices.h"
#include "core/Log.h"
#include "core/Task.h"
#include "core/UserDefaults.h"

namespace corvane::test {
namespace {

// Only the tests that build their own SessionKeychain use this item. The test that launches the
// app stores its session through SessionKeychain::standard() instead.
QString testItem() { return QStringLiteral("supabase.session.v1.faults-test"); }

// The values only have to be storable: no test here sends these tokens to a service.
StoredSession someSession() {
    StoredSession s;
    s.accessToken = QStringLiteral("access");
    s.refreshToken = QStringLiteral("refresh");
    s.userId = QStringLiteral("6F1C2F9E-6A53-4D43-9D0E-0B3B7F3F5A10");
    return s;
}

// Locks the private keyring's collection, as the desktop does after a while.
// The processes whose parent is `parent` and whose name starts with `name`.
QList<qint64> childrenNamed(qint64 parent, const QString& name) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // /proc also holds entries such as "self" and "meminfo"; the conversion fails for those
        // and they are skipped.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the listing and this open, so a missing stat file is normal
        // and not an error.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ..."; the name may hold spaces and brackets.
        const QString line = QString::fromUtf8(stat.readAll());
        // The first "(" and the last ")" enclose the name even if it contains brackets. For "42
        // (a) b) S 7", open is 3 and close is 8, the name is "a) b", and the text from close + 2
        // splits into "S" and "7", so rest[1] is the parent.
        const qsizetype open = line.indexOf(QLatin1Char('(')), close = line.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open) continue;
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1].toLongLong() == parent && line.mid(open + 1, close - open - 1).startsWith(name))
            found.append(pid);
    }
    return found;
}

// With --print-reply, dbus-send waits for the answer and exits nonzero on an error reply. True
// therefore means that the service accepted the call; a dbus-send that cannot be started also
// gives false.
bool lockKeyring() {
    return QProcess::execute(QStringLiteral("dbus-send"),
                             {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                              QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                              QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                              QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")}) == 0;
}

// Counts the turns of the event loop, as a timer that fires every 20 ms.
struct Ticker {
    // The lambda keeps `this`, so a Ticker must stay where it was built. The QTimer member makes
    // it non-copyable, and the connection ends with the timer.
    Ticker() {
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(20);
    }
    QTimer timer;
    int ticks = 0;
};

TEST(LockedKeyringTest, TheEventLoopTurnsWhileTheKeyringWaitsForItsUnlockPrompt) {
    SessionKeychain keychain(QString::fromLatin1(SessionKeychain::serviceName), testItem());
    // The item must be stored before the lock, while the collection can still be written without a
    // prompt.
    ASSERT_TRUE(QCoro::waitFor(keychain.save(someSession())));
    ASSERT_TRUE(lockKeyring());
    bool answered = false;
    // The task is started but not awaited, so the test goes on while the load is pending. A load
    // that blocked the thread would keep the test from ever reaching the ticker.
    startTask([&]() -> QCoro::Task<> {
        auto loading = keychain.load();
        co_await std::move(loading);
        answered = true;
    });
    Ticker ticker;
    // 50 ticks of 20 ms mean that the loop kept turning for about a second.
    EXPECT_TRUE(waitUntil([&] { return ticker.ticks >= 50; }, 20000)) << ticker.ticks;
    // Without this check the ticks would prove nothing, since a load that had already finished
    // also leaves the loop free.
    EXPECT_FALSE(answered) << "the keyring waits for its prompt; the caller did not";
}

TEST(LockedKeyringTest, TheAppStartsAnswersOtherLaunchesAndQuitsWhileTheKeyringPrompts) {
    ASSERT_TRUE(QCoro::waitFor(SessionKeychain::standard().save(someSession())));
    ASSERT_TRUE(lockKeyring());
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    QTemporaryDir dir;
    QuilloryProcess app(dir.path(), fixture.baseUrl());
    ASSERT_TRUE(app.start()) << "no tray icon and no hotkey until the prompt is answered:\n" << app.log().toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Registered hotkey"))) << app.log().toStdString();
    EXPECT_EQ(app.launchAgain({}), 0) << "the instance socket answers";
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Reopen with no visible windows"))) << app.log().toStdString();
    // The keychain helper waits for the prompt with the app's request; it
    // must not outlive the app.
    const QList<qint64> helpers = childrenNamed(app.pid(), QStringLiteral("quillory-keych"));
    EXPECT_FALSE(helpers.isEmpty()) << "the keychain helper is waiting for the prompt";
    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(app.terminateAndWait(), 0) << "SIGTERM quits cleanly:\n" << app.log().toStdString();
    EXPECT_LT(ending.elapsed(), 3000) << "SIGTERM did not end the app promptly";
    // A /proc entry disappears only once the process has ended and been reaped, hence the wait
    // instead of a single look.
    for (qint64 helper : helpers)
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(helper)); }))
            << "the keychain helper " << helper << " outlived the app";
    // All of it happened while the keychain was still waiting for the prompt.
    EXPECT_FALSE(app.log().contains(QStringLiteral("No stored session on launch"))) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Restored Supabase session"))) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Failed to load session"))) << app.log().toStdString();
}

TEST(NoSecretServiceTest, SignInWorksForTheRunAndTheMainWindowSaysItWillNotBeRemembered) {
    FixtureService fixture;
    qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
    qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
    SessionKeychain keychain(QString::fromLatin1(SessionKeychain::serviceName), testItem());
    AuthClient auth(keychain, {fixture.baseUrl(), QStringLiteral("test-key")});
    // Loaded means that the attempt to read the session is over, not that one was found: the next
    // check expects nobody to be signed in.
    ASSERT_TRUE(waitUntil([&] { return auth.isSessionLoaded(); }, 20000));
    EXPECT_FALSE(auth.isSignedIn());

    // Capturing starts after the initial load, so the single error counted below belongs to the
    // sign-in's save.
    LogCapture logs;
    const auto result = await(auth.signInWithEmailCode(QStringLiteral("ada@example.com"), QString::fromLatin1(routes::validEmailCode)));
    EXPECT_TRUE(result);
    EXPECT_TRUE(auth.isSignedIn()) << "signed in for this run";
    EXPECT_FALSE(auth.isSessionRemembered());
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("Failed to save session: "), QStringLiteral("keychain")), 1);

    QTemporaryDir dir;
    // The settings file lies in a fresh temporary directory where it can be written, so the
    // session notice is the only one of the two expected.
    UserDefaults defaults(dir.path() + QStringLiteral("/quillory.ini"));
    CVMainWindow window(new QWidget);
    // The save has already failed when watching begins, so the notice has to come from the state
    // auth is in now, not from a later change.
    window.notices()->watch(defaults, auth);
    window.show();
    EXPECT_TRUE(window.notices()->isShowing(MainWindowNotices::Kind::sessionNotRemembered));
    EXPECT_FALSE(window.notices()->isShowing(MainWindowNotices::Kind::settingsNotSaved));
}

TEST(HungInstanceTest, ALaunchBesideAStoppedInstanceExitsWithAClearMessage) {
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    QTemporaryDir dir;
    QuilloryProcess app(dir.path(), fixture.baseUrl());
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Registered hotkey"))) << app.log().toStdString();
    // SIGSTOP cannot be caught or ignored. The process keeps its pid and its open sockets but runs
    // no code, so it exists without answering.
    ASSERT_EQ(::kill(pid_t(app.pid()), SIGSTOP), 0);

    QProcess second;
    // The second launch gets the first one's environment, so that both count as launches of the
    // same instance.
    second.setProcessEnvironment(app.environment());
    second.start(QStringLiteral(QUILLORY_APP_PATH), {});
    // The result is kept and asserted only after SIGCONT. An ASSERT here would return early and
    // leave the first process stopped, where it could not handle a SIGTERM.
    const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000);
    ::kill(pid_t(app.pid()), SIGCONT);
    ASSERT_TRUE(ended) << "the second launch ran on";
    const QString output = QString::fromUtf8(second.readAllStandardError() + second.readAllStandardOutput());
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1) << output.toStdString();
    // The pid in the message must be that of the stopped instance, not of the second launch.
    EXPECT_TRUE(output.contains(QStringLiteral("already running (process %1) but does not respond").arg(app.pid())))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Quillory launching"))) << "no second instance started";

    // The first one carries on once resumed.
    EXPECT_TRUE(app.running());
    // A zero exit here shows that the resumed instance answers launches again, not merely that its
    // process still exists.
    EXPECT_EQ(app.launchAgain({}), 0);
    EXPECT_EQ(app.terminateAndWait(), 0) << app.log().toStdString();
}

}  // namespace
}  // namespace corvane::test
