// The whole road with real processes: the fixture service, quillory and the
// target application each run as their own process on the test's X display,
// inside the private D-Bus session (keyring, accessibility bus) of scripts/test.sh.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <QCoroTask>
#include <gtest/gtest.h>

#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "TargetAppProcess.h"
#include "account/SessionKeychain.h"

namespace corvane::test {
namespace {

class EndToEndTest : public EndToEndSuite {
protected:
    // Its cases start quillory themselves: the first one watches the first run.
    static void SetUpTestSuite() { beginSuite(QStringLiteral("e2e")); }
};

// Whether process `pid` holds the answer cache's database open.
bool holdsAnswerCache(qint64 pid) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget().endsWith(QStringLiteral("/improve-cache.sqlite"))) return true;
    return false;
}

// Whether the process has a library of this name loaded.
bool mapsLibrary(qint64 pid, const QString& name) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + name).toUtf8());
}

// A target application on the test's display with a known clipboard.
struct Target {
    explicit Target(bool accessible, QStringList arguments = {}) {
        if (accessible) qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        else qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        app = std::make_unique<TargetAppProcess>(std::move(arguments));
        started = app->start();
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    }
    // Puts `text` in the single-line field, selects [start, start+length) and
    // brings the window to the front; sets the clipboard to several formats.
    bool prepare(const QString& text, int start, int length) {
        QJsonArray formats;
        const QJsonObject wanted = clipboardFormats();
        for (auto it = wanted.begin(); it != wanted.end(); ++it) formats.append(QJsonArray{it.key(), it.value()});
        app->request(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")},
                                 {QStringLiteral("formats"), formats}});
        app->setText(QStringLiteral("single"), text);
        app->focus(QStringLiteral("single"));
        if (length > 0) app->select(QStringLiteral("single"), start, length);
        return app->activate();
    }
    QString text() { return app->state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString(); }
    // The clipboard as another X client reads it (xclip, so nothing of Qt's
    // own clipboard cache is involved): the formats that were set, byte for
    // byte (X's own targets such as TARGETS are left out).
    QJsonObject clipboard() { return readClipboard(clipboardFormats().keys()); }
    std::unique_ptr<TargetAppProcess> app;
    bool started = false;
};

TEST_F(EndToEndTest, WithoutSessionTheMainWindowOpensAndTheHotkeyAsksForSignIn) {
    app = new QuilloryProcess(dir->path() + QStringLiteral("/app"), fixture->baseUrl());
    app->markFirstRunDone();
    ASSERT_TRUE(app->start()) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Opening main window (onboarding or sign-in needed)"))) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey"))) << app->log().toStdString();
    pressHotkey();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Not signed in; opening main window for sign-in"))) << app->log().toStdString();

    // Held for 2 s, while X repeats the key: one press. A tap follows it, so
    // once the tap is handled, everything of the hold has been.
    const QString opened = QStringLiteral("Not signed in; opening main window for sign-in");
    const int before = app->count(opened);
    holdHotkey(2000);
    ASSERT_TRUE(app->waitForLog(opened, 20000, before + 1)) << app->log().toStdString();
    pressHotkey();
    ASSERT_TRUE(app->waitForLog(opened, 20000, before + 2)) << app->log().toStdString();
    EXPECT_EQ(app->count(opened), before + 2) << "the held press was handled more than once";
}

TEST_F(EndToEndTest, SignInLinkHandedToASecondLaunchSignsIn) {
    ASSERT_TRUE(app && app->running());
    {
        // A link too long for any instance to take says so, and reaches nobody.
        QProcess second;
        second.setProcessEnvironment(app->environment());
        second.start(QStringLiteral(QUILLORY_APP_PATH), {signInLink() + QString(20 * 1024, u'a')});
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
        const QString output = QString::fromUtf8(second.readAllStandardError() + second.readAllStandardOutput());
        EXPECT_EQ(second.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("The link is too long"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("does not respond"))) << output.toStdString();
        EXPECT_FALSE(app->log().contains(QStringLiteral("Launch message too long"))) << "it was sent";
    }
    EXPECT_EQ(app->launchAgain({signInLink()}), 0);
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Received deep link: quillory://auth-callback")));
    // This app did not ask for the link: it names the account and waits for
    // the user, who answers "Sign In" from the keyboard.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Sign-in link answers no request from this app; asking the user")))
        << app->log().toStdString();
    expectNothingFor(300);
    EXPECT_FALSE(app->log().contains(QStringLiteral("sign-in succeeded"))) << "nothing before the answer";
    ASSERT_TRUE(app->waitForQuestion()) << app->log().toStdString();
    pressKeys(QStringLiteral("alt+s"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("sign-in succeeded"), 20000)) << app->log().toStdString();
    EXPECT_FALSE(app->log().contains(QStringLiteral("access_token")));
    EXPECT_FALSE(app->log().contains(QStringLiteral("rt.")));
    // A launch without a link re-opens the app.
    EXPECT_EQ(app->launchAgain({}), 0);
}

TEST_F(EndToEndTest, SignedInWithOnboardingDoneTheAppStartsWithoutWindow) {
    ASSERT_TRUE(app);
    app->stop();
    EXPECT_TRUE(app->log().contains(QStringLiteral("Quillory launching")));
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey")));
    // The session came from the keyring through the helper: the keyring's
    // client stays out of the app.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Restored Supabase session"), 30000)) << app->log().toStdString();
    EXPECT_FALSE(mapsLibrary(app->pid(), QStringLiteral("libsecret-1.so.0")));
    // What the app readies for its first press after the launch, with
    // nothing focused since, comes after the restore and stays out of sight:
    // nothing of it on the screen, and the keyboard where it was.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Panel drawn ahead of the first press"))) << app->log().toStdString();
    EXPECT_LT(app->log().indexOf(QStringLiteral("Restored Supabase session")),
              app->log().indexOf(QStringLiteral("Panel drawn ahead of the first press")))
        << app->log().toStdString();
    EXPECT_FALSE(app->log().contains(QStringLiteral("Opening main window"))) << app->log().toStdString();
    // Its window is mapped, shaped to nothing, until the window manager has
    // taken it in, and then withdrawn: none stays.
    QStringList shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = viewableWindowsOf(app->pid())).isEmpty(); }, 5000))
        << shown.join(QStringLiteral(", ")).toStdString();
    EXPECT_NE(activeWindowPid(), app->pid());
    // The answer cache opens with it, so the first press finds it ready.
    EXPECT_TRUE(waitUntil([&] { return holdsAnswerCache(app->pid()); }));

    // A field focused in another application is readied, the panel not
    // drawn again, and the keyboard stays in that application.
    const QString readied = QStringLiteral("Focused field readied ahead of a press");
    const int readiedBefore = app->count(readied);
    Target target(true);
    ASSERT_TRUE(target.started);
    ASSERT_TRUE(target.prepare(QStringLiteral("warm words"), 0, 4));
    // A program that has only just started may report its focus before it
    // knows of any listener: moving the focus away and back reports it again.
    for (int attempt = 0; attempt < 10 && !app->waitForLog(readied, 2000, readiedBefore + 1); ++attempt) {
        target.app->focus(QStringLiteral("multi"));
        target.app->focus(QStringLiteral("single"));
    }
    ASSERT_TRUE(app->waitForLog(readied, 20000, readiedBefore + 1)) << app->log().toStdString();
    const QStringList shownAfter = viewableWindowsOf(app->pid());
    EXPECT_TRUE(shownAfter.isEmpty()) << shownAfter.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(activeWindowPid(), target.app->pid());
    EXPECT_EQ(app->count(QStringLiteral("Panel drawn ahead of the first press")), 1);
}

// Signed in, launched with no window: the memories on the service go with
// the very first rewrite, without the main window ever being opened.
TEST_F(EndToEndTest, AfterALaunchWithoutWindowTheFirstRewriteCarriesTheMemories) {
    ASSERT_TRUE(app);
    app->stop();
    fixture->reset();
    const QJsonObject memories{
        {QStringLiteral("presets"), QJsonArray{}},
        {QStringLiteral("custom"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m-1")},
                                {QStringLiteral("label"), QStringLiteral("Pirate")},
                                {QStringLiteral("instruction"), QStringLiteral("Write like a pirate.")},
                                {QStringLiteral("enabled"), true}}}},
        {QStringLiteral("composed_preview"), QString()}};
    fixture->script(QStringLiteral("/api/memories"), 200, memories, 0, /*once*/ false, QStringLiteral("GET"));
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey"))) << app->log().toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/memories"), 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("memories loaded (1 custom)"))) << app->log().toStdString();

    Target target(false);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("ahoy there"), 0, 4);
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressHotkey();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1)) << app->log().toStdString();
    const auto body = QJsonDocument::fromJson(
        fixture->requests(QStringLiteral("/api/improve"))[0].toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_EQ(body.value(QStringLiteral("custom_instructions")).toString(), QStringLiteral("Write like a pirate."))
        << QJsonDocument(body).toJson().toStdString();
    EXPECT_FALSE(app->log().contains(QStringLiteral("Opening main window"))) << app->log().toStdString();

    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
    // The next case starts once the panel is gone and the keyboard back.
    ASSERT_TRUE(waitUntil([&] { return viewableWindowsOf(app->pid()).isEmpty(); })) << app->log().toStdString();
    fixture->reset();
}

TEST_F(EndToEndTest, AccessibilityRoadReplacesTheSelectionAndKeepsTheClipboard) {
    ASSERT_TRUE(app && app->running());
    Target target(true);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("please fix my prompt now"), 7, 13);
    const QJsonObject clipboardBefore = target.clipboard();
    ASSERT_EQ(clipboardBefore, clipboardFormats());
    fixture->reset();
    pressHotkey();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1)) << app->log().toStdString();
    const auto request = fixture->requests(QStringLiteral("/api/improve"))[0].toObject();
    EXPECT_TRUE(request.value(QStringLiteral("body")).toString().contains(QStringLiteral("\"fix my prompt\"")))
        << request.value(QStringLiteral("body")).toString().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("AX capture from"))) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"))) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const int written = app->count(QStringLiteral("Replaced via AX"));
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("please Improved: fix my prompt now"); }))
        << target.text().toStdString();
    // The write is over (and with it anything that could touch the clipboard).
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via AX"), 20000, written + 1)) << app->log().toStdString();
    EXPECT_EQ(target.clipboard(), clipboardBefore);
}

TEST_F(EndToEndTest, ClipboardRoadReplacesTheSelectionAndRestoresTheClipboard) {
    ASSERT_TRUE(app && app->running());
    Target target(false);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("keep this but change that"), 14, 11);
    const QJsonObject clipboardBefore = target.clipboard();
    ASSERT_EQ(clipboardBefore, clipboardFormats());
    fixture->reset();
    const int before = app->count(QStringLiteral("Clipboard fallback capture"));
    pressHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 20000, before + 1)) << app->log().toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, app->count(QStringLiteral("improve done"))));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("keep this but Improved: change that"); }))
        << target.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return target.clipboard() == clipboardBefore; }))
        << QJsonDocument(target.clipboard()).toJson().toStdString() << " vs "
        << QJsonDocument(clipboardBefore).toJson().toStdString();
}

TEST_F(EndToEndTest, EscapeCancelsWithNothingWrittenAndTheClipboardRestored) {
    ASSERT_TRUE(app && app->running());
    Target target(false);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("leave me alone"), 0, 5);
    const QJsonObject clipboardBefore = target.clipboard();
    ASSERT_EQ(clipboardBefore, clipboardFormats());
    fixture->reset();
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressHotkey();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
    EXPECT_TRUE(waitUntil([&] { return target.clipboard() == clipboardBefore; }))
        << QJsonDocument(target.clipboard()).toJson().toStdString() << " vs "
        << QJsonDocument(clipboardBefore).toJson().toStdString();
    // With the clipboard restored the capture is over: nothing was written.
    EXPECT_EQ(target.text(), QStringLiteral("leave me alone"));
}

TEST_F(EndToEndTest, RefineSendsTheInstructionAndWritesTheRefinedText) {
    ASSERT_TRUE(app && app->running());
    Target target(true);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("draft text"), 0, 10);
    fixture->reset();
    const int done = app->count(QStringLiteral("improve done"));
    pressHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const int asked = app->count(QStringLiteral("Improve pressed; asking what to change"));
    pressKeys(QStringLiteral("Tab"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Improve pressed; asking what to change"), 20000, asked + 1));
    typeText(QStringLiteral("make it shorter"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve/refine"), 1)) << app->log().toStdString();
    const QString body = fixture->requests(QStringLiteral("/api/improve/refine"))[0].toObject().value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.contains(QStringLiteral("make it shorter"))) << body.toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("refine submit done")));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const int written = app->count(QStringLiteral("Replaced via AX"));
    pressKeys(QStringLiteral("Return"));
    const QString refined = QStringLiteral("Improved: draft text (refined: make it shorter)");
    EXPECT_TRUE(waitUntil([&] { return target.text() == refined; })) << target.text().toStdString();
    // Reported as written, so the panel is closed and the next press is a new capture.
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Replaced via AX"), 20000, written + 1)) << app->log().toStdString();
}

TEST_F(EndToEndTest, ServerErrorThenRetrySucceeds) {
    ASSERT_TRUE(app && app->running());
    Target target(true);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("retry me"), 0, 8);
    fixture->reset();
    fixture->script(QStringLiteral("/api/improve"), 500, QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}});
    const int failed = app->count(QStringLiteral("improve failed: server(500)"));
    pressHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve failed: server(500)"), 20000, failed + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const int done = app->count(QStringLiteral("improve done"));
    pressKeys(QStringLiteral("Return"));  // "Try again"
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 2));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Retry pressed")));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] { return target.text() == QStringLiteral("Improved: retry me"); })) << target.text().toStdString();
}

TEST_F(EndToEndTest, RateLimitShowsItsCardAndEscapeCloses) {
    ASSERT_TRUE(app && app->running());
    Target target(true);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("too many"), 0, 8);
    fixture->reset();
    fixture->script(QStringLiteral("/api/improve"), 429,
                    QJsonObject{{QStringLiteral("code"), QStringLiteral("rate_limited")},
                                {QStringLiteral("message"), QStringLiteral("Daily limit reached")},
                                {QStringLiteral("retry_after_seconds"), 30}});
    const int limited = app->count(QStringLiteral("improve failed: rateLimited"));
    pressHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve failed: rateLimited"), 20000, limited + 1)) << app->log().toStdString();
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
    EXPECT_EQ(target.text(), QStringLiteral("too many"));
}

TEST_F(EndToEndTest, WatchdogEndsAHangingRequestAndASecondPressIsIgnored) {
    ASSERT_TRUE(app && app->running());
    // A short watchdog for this run; the fixture answers after 40 s.
    app->stop();
    app->setEnvironment(QStringLiteral("QUILLORY_WATCHDOG_SECONDS"), QStringLiteral("3"));
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey")));
    Target target(true);
    ASSERT_TRUE(target.started);
    target.prepare(QStringLiteral("slow one"), 0, 8);
    fixture->reset();
    fixture->script(QStringLiteral("/api/improve"), 200, QJsonObject{}, 40.0);
    pressHotkey();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    pressHotkey();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Capture already in flight; ignoring re-entry"))) << app->log().toStdString();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("loading watchdog fired"), 20000)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed")));
    EXPECT_EQ(fixture->requests(QStringLiteral("/api/improve")).size(), 1);
}

TEST_F(EndToEndTest, NoSelectionShowsTheNoSelectionOverlay) {
    ASSERT_TRUE(app && app->running());
    Target target(false);
    ASSERT_TRUE(target.started);
    target.prepare(QString(), 0, 0);
    const int shown = app->count(QStringLiteral("showing no-selection overlay"));
    pressHotkey();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("showing no-selection overlay"), 20000, shown + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
}

TEST_F(EndToEndTest, TerminalWithoutSelectionShowsTheTip) {
    ASSERT_TRUE(app && app->running());
    Target target(false, {QStringLiteral("--terminal"), QStringLiteral("--app-id"), QStringLiteral("XTerm")});
    ASSERT_TRUE(target.started);
    ASSERT_TRUE(target.prepare(QStringLiteral("$ ls"), 0, 0)) << "the terminal never became the active window";
    pressHotkey();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("No selection in terminal (XTerm); showing tip pill"))) << app->log().toStdString();
    // The capture is over: the next press is taken at once.
    const int tips = app->count(QStringLiteral("showing tip pill"));
    personPause(300);
    pressHotkey();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("showing tip pill"), 20000, tips + 1));
}

}  // namespace
}  // namespace corvane::test
