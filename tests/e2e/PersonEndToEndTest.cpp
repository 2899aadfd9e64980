// The capture road as a person uses it: the hotkey tapped and held (keys
// down about 0.15 s, so the key grab is active while the capture reads),
// GTK 3 targets read and written over accessibility, a target that answers
// accessibility writes as done and applies nothing, our own window in front,
// and requests that are given up. Each target runs as its own process.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AccessibleLookup.h"
#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "GtkTarget.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"
#include "platform/AccessibilityElement.h"

namespace corvane::test {
namespace {

// Drives the running app with real key presses and checks it from three sides: the app's log, the
// requests the fixture service recorded, and the target's own text and selection. A test puts a
// known text and selection in a target, waits until that window is active, notes how often certain
// log lines have appeared, and only then presses the hotkey. Success is a count one higher than
// the noted one, because the app and its log are shared by the whole suite. Keys go to whichever
// window has the keyboard, so the waits between steps are part of the test and not mere patience.
enum class Press { tap, held };

const char* pressName(Press press) {
    return press == Press::tap ? "tap" : "held";
}

// A value other than tap is taken as held here and in pressName, so a third kind of press needs a
// branch in both.
void pressHotkeyAs(Press press) {
    if (press == Press::tap)
        pressHotkey();
    else
        holdHotkey();
}

// Compares process ids, so it is satisfied by whichever window of the process is active, not by
// one particular window.
bool waitForActive(qint64 pid, int timeoutMs = 5000) {
    return waitUntil([&] { return activeWindowPid() == pid; }, timeoutMs);
}

// Brings a process's largest visible window to the front as a click on it
// would (the window manager may not let a window raise itself).
bool activateLargestWindow(qint64 pid) {
    // xdotool prints one window id per line. A process may own several visible windows, so each is
    // measured and the one with the largest area wins.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(pid)});
    if (!search.waitForFinished(3000)) return false;
    QString best;
    long bestArea = 0;
    for (const QString& window : QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
        if (!geometry.waitForFinished(3000)) continue;
        // Declared per window, so a reply without sizes leaves an area of 0 instead of inheriting
        // the previous window's numbers.
        long width = 0, height = 0;
        for (const QString& line : QString::fromUtf8(geometry.readAllStandardOutput()).split(u'\n')) {
            // The offsets are the lengths of the prefixes: "WIDTH=800" from position 6 gives 800,
            // and "HEIGHT=" takes 7.
            if (line.startsWith(QStringLiteral("WIDTH="))) width = line.mid(6).toLong();
            if (line.startsWith(QStringLiteral("HEIGHT="))) height = line.mid(7).toLong();
        }
        // Strictly greater: windows of equal size keep the first one found, and a window of area 0
        // is never chosen, which leaves best empty and makes the function return false.
        if (width * height > bestArea) {
            bestArea = width * height;
            best = window;
        }
    }
    if (best.isEmpty()) return false;
    // The exit code is ignored on purpose of the next line, which judges the outcome by the window
    // that is really active.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), best});
    return waitForActive(pid);
}

class PersonEndToEndTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSignedInSuite(QStringLiteral("person"), 4);
    }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so an app that died in an earlier
        // test is reported at once and not as a string of timeouts.
        ASSERT_TRUE(app && app->running());
        fixture->reset();
    }

    // The overlay's result is up and has the keyboard.
    static bool waitForResult(int before) {
        // `before` is the count taken before the hotkey was pressed. The keyboard is awaited only
        // after the log line, and callers need both: a Return or Escape sent too early would go to
        // the target instead of the overlay.
        return app->waitForLog(QStringLiteral("improve done"), 20000, before + 1) && app->waitForKeyboard();
    }
};

// The recorded body is itself JSON held in a string, so it is parsed a second time. No request, or
// a body that does not parse, gives an empty string, which then fails the caller's comparison.
QString lastPrompt(FixtureProcess& fixture) {
    const QJsonArray requests = fixture.requests(QStringLiteral("/api/improve"));
    if (requests.isEmpty()) return {};
    const QString body = requests.last().toObject().value(QStringLiteral("body")).toString();
    return QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("prompt")).toString();
}

// Runs both kinds of press against both widgets and demands that reading and writing each go over
// accessibility, with no clipboard capture on the way.
TEST_F(PersonEndToEndTest, GtkTargetIsReadAndWrittenOverAccessibilityTappedAndHeld) {
    GtkTarget target(QStringLiteral("person-gtk"));
    ASSERT_TRUE(target.start());
    struct Case {
        Press press;
        QString widget;
    };
    const Case cases[] = {{Press::held, QStringLiteral("view")},
                          {Press::tap, QStringLiteral("view")},
                          {Press::held, QStringLiteral("entry")},
                          {Press::tap, QStringLiteral("entry")}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pressName(c.press)) + " " + c.widget.toStdString());
        // A new text each time, so no answer comes from the cache.
        const QString selected = QStringLiteral("fix prompt %1").arg(++round);
        target.focus(c.widget);
        target.set(c.widget, QStringLiteral("please %1 now").arg(selected));
        // "please " is 7 characters long, so round 1 selects 7 to 19, the 12 characters of "fix
        // prompt 1".
        target.select(c.widget, 7, 7 + int(selected.size()));
        ASSERT_TRUE(waitForActive(target.pid()));
        fixture->reset();
        const int captures = app->count(QStringLiteral("AX capture from"));
        const int written = app->count(QStringLiteral("Replaced via AX"));
        // This counts captures made through the clipboard, not pastes; it must be unchanged at the
        // end of the round.
        const int pasted = app->count(QStringLiteral("Clipboard fallback capture"));
        const int done = app->count(QStringLiteral("improve done"));
        pressHotkeyAs(c.press);
        // Awaited apart from the answer, so a failure shows whether the capture or the request
        // went wrong.
        ASSERT_TRUE(app->waitForLog(QStringLiteral("AX capture from"), 20000, captures + 1)) << app->log().toStdString();
        ASSERT_TRUE(waitForResult(done)) << app->log().toStdString();
        // Only the selected words may be sent, without the "please" and "now" around them.
        EXPECT_EQ(lastPrompt(*fixture), selected);
        pressKeys(QStringLiteral("Return"));
        // Polled, because the write follows the key press at its own pace. Round 1 must end as
        // "please Improved: fix prompt 1 now", with the surrounding words untouched.
        EXPECT_TRUE(waitUntil([&] {
            return target.get(c.widget).value(QStringLiteral("text")).toString() ==
                   QStringLiteral("please Improved: %1 now").arg(selected);
        }, 8000)) << target.get(c.widget).value(QStringLiteral("text")).toString().toStdString();
        EXPECT_TRUE(app->waitForLog(QStringLiteral("Replaced via AX"), 20000, written + 1)) << app->log().toStdString();
        EXPECT_EQ(app->count(QStringLiteral("Clipboard fallback capture")), pasted);
    }
}

// Debian's GTK 3 editor, when installed: its text view, read and written over
// accessibility with the keys held.
TEST_F(PersonEndToEndTest, MousepadIsReadAndWrittenOverAccessibilityWithHeldKeys) {
    if (!QFile::exists(QStringLiteral("/usr/bin/mousepad"))) GTEST_SKIP() << "mousepad is not installed";
    // Declared before the process, so it is destroyed after it and the folder outlives the editor
    // that uses it.
    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/draft.txt");
    {
        // The inner scope closes the file, so its text is on disk before the editor opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first line\nsecond line\n");
    }
    QProcess mousepad;
    auto env = QProcessEnvironment::systemEnvironment();
    // With this variable set, GTK 3 stays off the accessibility bus and the view could never be
    // found.
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    // Private folders keep the user's own editor settings out of the test, and the test out of
    // them.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    mousepad.setProcessEnvironment(env);
    // Without a server the started process keeps the window itself, so its process id is the one
    // to look up on the bus and in activeWindowPid.
    mousepad.start(QStringLiteral("/usr/bin/mousepad"), {QStringLiteral("--disable-server"), file});
    ASSERT_TRUE(mousepad.waitForStarted(5000));
    const qint64 pid = mousepad.processId();
    // Its text view is the editable text element on the bus.
    platform::AccessibilityElement view;
    // The application joins the bus some time after it starts, so each poll looks it up again from
    // the top.
    ASSERT_TRUE(waitUntil([&] {
        const auto application = platform::AccessibilityElement::applicationOfProcess(pid);
        if (application.isNull()) return false;
        // Set inside the poll, so each search starts with the full budget.
        int budget = 3000;
        view = application.findDescendant(
            [](const platform::AccessibilityElement& e) {
                // The opening words tell the document apart from other editable fields, such as a
                // search box.
                return e.isEditable() && e.text() && e.text()->startsWith(QStringLiteral("first line"));
            },
            budget);
        return !view.isNull();
    }, 15000)) << "mousepad's text view never showed up on the accessibility bus";
    ASSERT_TRUE(waitForActive(pid, 10000));

    // The text is not reset between rounds: each round improves the last result, so "Improved:
    // first line..." becomes "Improved: Improved: first line...". The prompts therefore differ,
    // and none can be answered from the cache.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        pressKeys(QStringLiteral("ctrl+a"));
        // The editor handles Ctrl+A in its own time; pressing the hotkey before the selection
        // covers the whole text would capture something else.
        ASSERT_TRUE(waitUntil([&] {
            const auto range = view.selectedTextRange();
            const auto text = view.text();
            return range && text && range->location == 0 && range->length == text->size();
        })) << "mousepad never selected its whole text";
        // Read before the press, since it serves both as the expected prompt and as the base of
        // the expected result.
        const QString before = view.text().value_or(QString());
        const int captures = app->count(QStringLiteral("AX capture from"));
        const int written = app->count(QStringLiteral("Replaced via AX"));
        const int done = app->count(QStringLiteral("improve done"));
        pressHotkeyAs(Press::held);
        ASSERT_TRUE(app->waitForLog(QStringLiteral("AX capture from"), 20000, captures + 1)) << app->log().toStdString();
        ASSERT_TRUE(waitForResult(done)) << app->log().toStdString();
        EXPECT_EQ(lastPrompt(*fixture), before);
        pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(app->waitForLog(QStringLiteral("Replaced via AX"), 20000, written + 1)) << app->log().toStdString();
        // The fixture's answer is the trimmed prompt after "Improved: ".
        EXPECT_TRUE(waitUntil([&] { return view.text() == QStringLiteral("Improved: ") + before.trimmed(); }))
            << "[" << view.text().value_or(QStringLiteral("<none>")).toStdString() << "] " << app->log().toStdString();
        // The next round's Ctrl+A goes to the active window, so the editor must be back in front
        // first.
        ASSERT_TRUE(waitForActive(pid));
    }
    // Killed rather than closed, since the document has unsaved changes. If an assertion returns
    // earlier, the QProcess destructor kills it.
    mousepad.kill();
    mousepad.waitForFinished(3000);
}

// The replacement must still arrive, by paste, and the log must not claim a write over
// accessibility that never took effect.
TEST_F(PersonEndToEndTest, WritesTheTargetNeverAppliesArePastedInstead) {
    GtkTarget target(QStringLiteral("person-deaf"));
    ASSERT_TRUE(target.start());
    for (Press press : {Press::held, Press::tap}) {
        SCOPED_TRACE(pressName(press));
        target.focus(QStringLiteral("entry"));
        target.set(QStringLiteral("entry"), QStringLiteral("keep this but change that"));
        // "keep this but " is 14 characters and "change that" is 11, hence 14 to 25.
        target.select(QStringLiteral("entry"), 14, 25);
        // Turned on again in each round, once the text and the selection are in place.
        target.deafUntilKey();
        ASSERT_TRUE(waitForActive(target.pid()));
        const int refused = app->count(QStringLiteral("AX write not applied by the target; pasting instead"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        const int done = app->count(QStringLiteral("improve done"));
        const int ax = app->count(QStringLiteral("Replaced via AX"));
        pressHotkeyAs(press);
        ASSERT_TRUE(waitForResult(done)) << app->log().toStdString();
        pressKeys(QStringLiteral("Return"));
        EXPECT_TRUE(waitUntil([&] {
            return target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString() ==
                   QStringLiteral("keep this but Improved: change that");
        }, 8000)) << target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString().toStdString();
        EXPECT_TRUE(app->waitForLog(QStringLiteral("AX write not applied by the target; pasting instead"), 20000, refused + 1));
        EXPECT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1));
        // Checked after the paste has been logged, when a false claim of success would already be
        // in the log.
        EXPECT_EQ(app->count(QStringLiteral("Replaced via AX")), ax);
    }
}

TEST_F(PersonEndToEndTest, OwnWindowInFrontShowsNoSelectionAndLeavesTheWindowBehindAlone) {
    GtkTarget target(QStringLiteral("person-behind"));
    ASSERT_TRUE(target.start());
    target.focus(QStringLiteral("view"));
    target.set(QStringLiteral("view"), QStringLiteral("the whole document behind"));
    // Selects "whole" as bait: a capture that read the window behind would send it, and stray keys
    // would change the text or the selection.
    target.select(QStringLiteral("view"), 4, 9);
    ASSERT_TRUE(waitForActive(target.pid()));
    // Our main window comes to the front; whatever field it focuses gets text,
    // selected.
    ASSERT_EQ(app->launchAgain({}), 0);
    ASSERT_TRUE(activateLargestWindow(app->pid())) << "the main window never came to the front";
    typeText(QStringLiteral("own text"));
    pressKeys(QStringLiteral("ctrl+a"));
    const int shown = app->count(QStringLiteral("showing no-selection overlay"));
    const int hidden = app->count(QStringLiteral("Quillory is frontmost"));
    pressHotkeyAs(Press::held);
    // Two separate lines are required: the app saw that its own window was in front, and it showed
    // the overlay for that reason.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Quillory is frontmost"), 20000, hidden + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("showing no-selection overlay"), 20000, shown + 1)) << app->log().toStdString();
    // Until the overlay has the keyboard, Escape would go to the main window and no cancel would
    // be logged.
    ASSERT_TRUE(app->waitForKeyboard());
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
    // Keys sent behind would still be on their way: give them the time to land.
    expectNothingFor(600);
    EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve")).isEmpty());
    const QJsonObject view = target.get(QStringLiteral("view"));
    EXPECT_EQ(view.value(QStringLiteral("text")).toString(), QStringLiteral("the whole document behind"));
    EXPECT_EQ(view.value(QStringLiteral("selection")).toArray(), (QJsonArray{4, 9}));
    EXPECT_TRUE(target.takeKeys().isEmpty()) << "keys reached the window behind";
}

// Closing the panel must not bring forward the app's other window, so the main window is opened
// and raised first to be a real candidate.
TEST_F(PersonEndToEndTest, AcceptActivatesTheSourceWindowNotTheMainWindow) {
    GtkTarget target(QStringLiteral("person-source"));
    ASSERT_TRUE(target.start());
    // The main window is open, behind the source.
    ASSERT_EQ(app->launchAgain({}), 0);
    ASSERT_TRUE(activateLargestWindow(app->pid()));
    // Nothing else brings the target back over the main window; the wait below confirms that this
    // did.
    target.focus(QStringLiteral("entry"));
    target.set(QStringLiteral("entry"), QStringLiteral("short note"));
    target.select(QStringLiteral("entry"), 0, 10);
    ASSERT_TRUE(waitForActive(target.pid()));
    const int done = app->count(QStringLiteral("improve done"));
    pressHotkeyAs(Press::held);
    ASSERT_TRUE(waitForResult(done)) << app->log().toStdString();
    pressKeys(QStringLiteral("Return"));
    EXPECT_TRUE(waitUntil([&] {
        return target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString() == QStringLiteral("Improved: short note");
    }, 8000));
    EXPECT_TRUE(waitForActive(target.pid()));
    // And it stays there: nothing of the panel takes the front back.
    expectNothingFor(500);
    // A single look after the pause, so it also catches a window that took the front once the wait
    // above had passed.
    EXPECT_EQ(activeWindowPid(), target.pid());
}

// Gives up one request per round, by Escape while loading or after the watchdog, then repeats the
// same text and expects a fresh request.
TEST_F(PersonEndToEndTest, CancelAndWatchdogAbortTheRequestAndNothingLateIsCached) {
    GtkTarget target(QStringLiteral("person-abort"));
    ASSERT_TRUE(target.start());
    int round = 0;
    for (const char* how : {"escape", "watchdog"}) {
        SCOPED_TRACE(how);
        // A new text per round, so the answer kept from the first round's repeat cannot serve the
        // second.
        const QString text = QStringLiteral("abandoned request %1").arg(++round);
        target.focus(QStringLiteral("entry"));
        target.set(QStringLiteral("entry"), text);
        target.select(QStringLiteral("entry"), 0, int(text.size()));
        ASSERT_TRUE(waitForActive(target.pid()));
        // Cleared in each round, so the count of 2 further down covers this round alone.
        fixture->reset();
        // The answer comes late: after the watchdog (4 s) and after the cancel.
        fixture->script(QStringLiteral("/api/improve"), 200,
                        QJsonObject{{QStringLiteral("intent"), QStringLiteral("writing")},
                                    {QStringLiteral("improved_prompt"), QStringLiteral("LATE")},
                                    {QStringLiteral("confidence"), 0.9},
                                    {QStringLiteral("refinement_available"), true}},
                        6.0);
        const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
        const int fired = app->count(QStringLiteral("loading watchdog fired"));
        pressHotkeyAs(Press::held);
        // The request must have reached the service before Escape, or the test would cancel
        // something that was never sent.
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1)) << app->log().toStdString();
        ASSERT_TRUE(app->waitForKeyboard());
        if (QLatin1String(how) == QLatin1String("watchdog"))
            ASSERT_TRUE(app->waitForLog(QStringLiteral("loading watchdog fired"), 20000, fired + 1));
        // Pressed in both cases: the watchdog ends the loading, but the panel still has to be
        // dismissed.
        pressKeys(QStringLiteral("Escape"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
        // Past the late answer: had it been kept, the same text would now come
        // from the cache.
        ASSERT_TRUE(fixture->waitForAnswers(QStringLiteral("/api/improve"), 1)) << app->log().toStdString();
        // The text was never replaced, so only the focus and the selection are set again.
        target.focus(QStringLiteral("entry"));
        target.select(QStringLiteral("entry"), 0, int(text.size()));
        ASSERT_TRUE(waitForActive(target.pid()));
        // Taken after the late answer went out, so the wait below looks for the repeated request's
        // result.
        const int done = app->count(QStringLiteral("improve done"));
        pressHotkeyAs(Press::tap);
        ASSERT_TRUE(waitForResult(done)) << app->log().toStdString();
        // The abandoned request and its repeat; a size of 1 would mean that the late answer had
        // been cached.
        EXPECT_EQ(fixture->requests(QStringLiteral("/api/improve")).size(), 2);
        const QString log = app->log();
        // Cuts the log from its last "improve done", so the check reads the newest result and not
        // an earlier one.
        EXPECT_TRUE(log.mid(log.lastIndexOf(QStringLiteral("improve done"))).startsWith(QStringLiteral("improve done intent=writing cached=0")));
        const int cancelsAgain = app->count(QStringLiteral("Cancel/Esc pressed"));
        pressKeys(QStringLiteral("Escape"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancelsAgain + 1));
        // Dismissing the finished result must leave the target's text as it was, too.
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), text);
    }
}

}  // namespace
}  // namespace corvane::test
