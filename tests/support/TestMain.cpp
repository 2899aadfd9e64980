// GoogleTest entry for every test program: gives each test process its own
// config and data folders and a QApplication on the platform its label needs.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// In a sanitized run (scripts/sanitize.sh sets QUILLORY_SANITIZER_REPORTS),
// the processes a test starts (the app, its helpers, the target
// applications) write their sanitizer reports into a folder of this test
// process; the test fails when any report is there at its end.
QString childReportFolder() {
    const QString reports = qEnvironmentVariable("QUILLORY_SANITIZER_REPORTS");
    if (reports.isEmpty()) return {};
    const QString folder = reports + QStringLiteral("/%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    // Our own options were read at start; only the children see these.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        QByteArray options = qgetenv(name);
        if (!options.isEmpty()) options += ':';
        qputenv(name, options + "log_path=" + QFile::encodeName(folder) + '/' + QByteArray(name).toLower().chopped(8));
    }
    return folder;
}

// Prints every report the children left in `folder` and removes it (what
// is left there afterwards comes from a child that outlived this process);
// false when one of them is a finding. The rest are the sanitizers' own
// notes (a leak check cut short when a child is killed at the end of a
// test), printed only.
bool childrenReportedNothing(const QString& folder) {
    if (folder.isEmpty()) return true;
    bool found = false;
    for (const QFileInfo& report : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(report.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = file.readAll();
        const bool finding = text.contains("ERROR: ") || text.contains("runtime error");
        found = found || finding;
        std::fprintf(stderr, "Sanitizer %s of a process this test started (%s):\n%s\n", finding ? "report" : "note",
                     qPrintable(report.fileName()), text.constData());
        file.remove();
    }
    QDir().rmdir(folder);
    return !found;
}

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;

    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();

    // Isolated files per test process.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillory-test-XXXXXX"));
    if (!qEnvironmentVariableIsSet("QUILLORY_TEST_KEEP_XDG")) {
        QDir().mkpath(home.path() + QStringLiteral("/config"));
        QDir().mkpath(home.path() + QStringLiteral("/data"));
        QDir().mkpath(home.path() + QStringLiteral("/cache"));
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    }

#ifdef QUILLORY_TEST_OFFSCREEN
    if (!qEnvironmentVariableIsSet("QUILLORY_TEST_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Unit tests stay off the session bus: the desktop's keyring holds the
    // app's own sign-in, which the end-to-end runs use at the same time.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-unit-tests");
#else
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "This test needs an X display; run it through scripts/test.sh.\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    qputenv("QT_LOGGING_RULES", qgetenv("QUILLORY_TEST_LOG_RULES").isEmpty() ? "com.corvane.*.debug=false" : qgetenv("QUILLORY_TEST_LOG_RULES"));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillory-tests"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QString reports = childReportFolder();
    const int status = RUN_ALL_TESTS();
    return childrenReportedNothing(reports) ? status : 1;
}
