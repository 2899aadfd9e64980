// Ends the app while keychain jobs are still waiting on the helper (one under
// way, one queued behind it) and checks that, once the application object is
// gone, both waiting coroutines were unwound (their locals destroyed once)
// and neither was resumed. Exits 0 when so; says what it found either way.
#include <QCoreApplication>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

#include "account/SessionKeychain.h"
#include "core/Task.h"

using namespace corvane;

namespace {

int destroyed = 0;
int resumed = 0;

struct Counted {
    ~Counted() { ++destroyed; }
};

}  // namespace

int main(int argc, char** argv) {
    // No session bus: the helper answers with an error, though not before
    // the app has ended.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-keychain-jobs");
    // Outlives the application object, as the app's own keychain does.
    SessionKeychain keychain(QStringLiteral("com.corvane.Corvane.test"), QStringLiteral("at-exit"));
    {
        QCoreApplication app(argc, argv);
        for (int i = 0; i < 2; ++i)
            startTaskNow([&keychain]() -> QCoro::Task<> {
                Counted local;
                auto loading = keychain.load();
                co_await std::move(loading);
                ++resumed;
            });
        // One turn of the event loop, then the app ends.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
    }
    std::printf("after the app ended: %d of 2 waiting jobs unwound, %d resumed\n", destroyed, resumed);
    return destroyed == 2 && resumed == 0 ? 0 : 1;
}
