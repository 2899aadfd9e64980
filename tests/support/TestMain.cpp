// GoogleTest entry for every test program: gives each test process its own
// config and data folders and a QApplication on the platform its label needs.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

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
    return RUN_ALL_TESTS();
}
