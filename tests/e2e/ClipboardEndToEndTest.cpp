// The clipboard as a person's desktop has it, with real processes: another X
// client owns the clipboard (text, HTML and a PNG), mousepad (GTK 3, its
// accessibility bridge off) is the target of the clipboard road, a real xterm
// runs `cat`, and a clipboard manager keeps what quillory owns when it quits.
// Hotkey presses are held about 0.15 s, as a person holds them.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ClipboardProcesses.h"
#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"

namespace corvane::test {
namespace {

class ClipboardEndToEndTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSuite(QStringLiteral("clip-e2e"));
        if (HasFatalFailure()) return;
        startSignedIn(3);
    }
    // A folder of this case's own.
    QString caseDir() {
        const QString path = dir->path() + QLatin1Char('/') +
                             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(ClipboardEndToEndTest, TheCopyRoadLeavesAnotherApplicationsClipboardExactlyAsItWas) {
    enum class End { accept, escape, serverError, timeout };
    struct Case {
        const char* name;
        End end;
        QString document;
        QString written;
    };
    const Case cases[] = {
        {"accept", End::accept, QStringLiteral("keep this but change that"),
         QStringLiteral("Improved: keep this but change that")},
        {"escape", End::escape, QStringLiteral("leave me alone"), QStringLiteral("leave me alone")},
        {"server error", End::serverError, QStringLiteral("fails on the server"), QStringLiteral("fails on the server")},
        {"timeout", End::timeout, QStringLiteral("never answered"), QStringLiteral("never answered")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(app->running());
        const QString folder = caseDir() + QLatin1Char('/') + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(folder);
        ForeignClipboard clipboard(folder);
        ASSERT_TRUE(clipboard.started) << clipboard.owner.output().toStdString();
        const SelectionDump before = dumpSelection();
        ASSERT_EQ(targetList(before), "UTF8_STRING image/png text/html");

        Mousepad mousepad(folder, c.document);
        ASSERT_TRUE(mousepad.started);
        ASSERT_TRUE(mousepad.selectAll()) << "mousepad never became the active window";
        pump(300);

        fixture->reset();
        if (c.end == End::serverError)
            fixture->script(QStringLiteral("/api/improve"), 500, QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}});
        if (c.end == End::timeout) fixture->script(QStringLiteral("/api/improve"), 200, QJsonObject{}, 40.0);
        const int captured = app->count(QStringLiteral("Clipboard fallback capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        const int fired = app->count(QStringLiteral("loading watchdog fired"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        holdHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 10000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        if (c.end == End::serverError)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("improve failed: server(500)"))) << app->log().toStdString();
        else if (c.end == End::timeout)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("loading watchdog fired"), 10000, fired + 1));
        else
            ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1));
        ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
        pump(300);
        pressKeys(c.end == End::accept ? QStringLiteral("Return") : QStringLiteral("Escape"));
        if (c.end == End::accept)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 10000, pasted + 1));
        pump(2500);  // past every restore, also one waiting for a fetch

        EXPECT_EQ(mousepad.savedText(), c.written);
        const SelectionDump after = dumpSelection();
        EXPECT_EQ(targetList(after), targetList(before));
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(ClipboardEndToEndTest, AnXtermIsReadFromWhatIsHighlightedAndPastedWithoutInterruptingItsProgram) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "tapped");
        // A line of its own per press: an answer from the cache would send no request.
        const QString line = held ? QStringLiteral("please fix this line") : QStringLiteral("please fix that line");
        ASSERT_TRUE(app->running());
        const QString folder = caseDir() + (held ? QStringLiteral("/held") : QStringLiteral("/tapped"));
        QDir().mkpath(folder);
        ForeignClipboard clipboard(folder);
        ASSERT_TRUE(clipboard.started);
        const SelectionDump before = dumpSelection();

        XTermWithCat xterm(folder, line);
        ASSERT_TRUE(xterm.started);
        ASSERT_TRUE(xterm.activate()) << "xterm never became the active window";
        xterm.highlightFirstLine();
        ASSERT_TRUE(waitUntil([&] {
            return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
                   line;
        })) << "the triple click highlighted nothing";
        typeText(QStringLiteral("half a line "));  // typed, not yet sent: Ctrl+C would throw it away

        fixture->reset();
        const int captured = app->count(QStringLiteral("Terminal selection capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Terminal selection capture"), 10000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve"))[0].toObject().value(QStringLiteral("body")).toString()
                        .contains(line));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1));
        ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
        EXPECT_TRUE(xterm.catRunning()) << "the hotkey interrupted the program";
        pump(300);
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(xterm.activate());
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 10000, pasted + 1));
        // The paste is in the line being typed: xterm shows the tty's echo of it.
        ASSERT_TRUE(waitUntil([&] { return xterm.shown().contains(QStringLiteral("Improved: ") + line); }, 10000))
            << xterm.shown().toStdString() << "\n" << app->log().right(1500).toStdString();
        pressKeys(QStringLiteral("Return"));  // the pasted line goes to cat

        EXPECT_TRUE(waitUntil([&] { return xterm.catOutput() == QStringLiteral("Improved: ") + line + QLatin1Char('\n'); }))
            << xterm.catOutput().toStdString();
        EXPECT_TRUE(xterm.catRunning());
        pump(2000);
        EXPECT_TRUE(clipboard.owner.running()) << "the clipboard changed owner";
        EXPECT_EQ(dumpSelection(), before) << "the clipboard was touched: " << describe(dumpSelection());
    }
}

// Alacritty owns PRIMARY from a small window on a second X connection of its
// own process: what is highlighted in it is still its own.
TEST_F(ClipboardEndToEndTest, AlacrittyIsReadFromWhatIsHighlightedOnItsSecondConnection) {
    const QString line = QStringLiteral("please tidy this alacritty line");
    const QString folder = caseDir();
    ForeignClipboard clipboard(folder);
    ASSERT_TRUE(clipboard.started);
    const SelectionDump before = dumpSelection();

    XTermWithCat alacritty(folder, line, XTermWithCat::Program::alacritty);
    ASSERT_TRUE(alacritty.started) << "alacritty did not start";
    ASSERT_TRUE(alacritty.activate()) << "alacritty never became the active window";
    alacritty.highlightFirstLine();
    ASSERT_TRUE(waitUntil([&] {
        return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
               line;
    })) << "the triple click highlighted nothing";

    fixture->reset();
    const int captured = app->count(QStringLiteral("Terminal selection capture"));
    const int painted = app->count(QStringLiteral("timing result-painted"));
    const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Terminal selection capture"), 10000, captured + 1)) << app->log().right(1500).toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    EXPECT_TRUE(alacritty.catRunning()) << "the hotkey interrupted the program";
    pump(300);
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(alacritty.activate());
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 10000, pasted + 1));
    pump(500);
    pressKeys(QStringLiteral("Return"));  // the pasted line goes to cat
    EXPECT_TRUE(waitUntil([&] { return alacritty.catOutput() == QStringLiteral("Improved: ") + line + QLatin1Char('\n'); }))
        << alacritty.catOutput().toStdString();
    EXPECT_TRUE(alacritty.catRunning());
    pump(2000);
    EXPECT_EQ(dumpSelection(), before) << "the clipboard was not restored: " << describe(dumpSelection());
}

// Emacs takes Ctrl+C as a prefix: it is read from its active region
// (PRIMARY) without any chord, and the rewrite replaces the region through
// its own keys; the key the user presses next still reaches the document.
TEST_F(ClipboardEndToEndTest, EmacsIsReadFromItsRegionAndTheRegionIsReplaced) {
    const QString folder = caseDir();
    ForeignClipboard clipboard(folder);
    ASSERT_TRUE(clipboard.started);
    const SelectionDump before = dumpSelection();

    EmacsDocument emacs(folder, QStringLiteral("make this better please"));
    ASSERT_TRUE(emacs.started) << "emacs did not start";
    ASSERT_TRUE(emacs.activate()) << "emacs never became the active window";
    emacs.markRegion(10, 6);  // "better"
    ASSERT_TRUE(waitUntil([&] {
        return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
               QStringLiteral("better");
    })) << "no region";

    fixture->reset();
    const int captured = app->count(QStringLiteral("Highlighted selection capture"));
    const int painted = app->count(QStringLiteral("timing result-painted"));
    const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Highlighted selection capture"), 10000, captured + 1))
        << app->log().right(1500).toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    pump(300);
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 10000, pasted + 1));
    pump(2000);  // past the clipboard's restore
    ASSERT_TRUE(emacs.activate());
    typeText(QStringLiteral("!"));
    EXPECT_EQ(emacs.savedText(), QStringLiteral("make this Improved: better! please"));
    EXPECT_EQ(dumpSelection(), before) << "the clipboard was not restored: " << describe(dumpSelection());
}

// Last: it ends quillory.
TEST_F(ClipboardEndToEndTest, WhenQuilloryQuitsAClipboardManagerKeepsTheRestoredClipboard) {
    ASSERT_TRUE(app->running());
    LineProcess manager;
    ASSERT_TRUE(manager.start(QStringLiteral(QUILLORY_CLIP_MANAGER_PATH), {}, QStringLiteral("ready")));
    ForeignClipboard clipboard(caseDir());
    ASSERT_TRUE(clipboard.started);
    const SelectionDump before = dumpSelection();

    Mousepad mousepad(caseDir(), QStringLiteral("copied away"));
    ASSERT_TRUE(mousepad.started);
    ASSERT_TRUE(mousepad.selectAll());
    pump(300);
    const int captured = app->count(QStringLiteral("Clipboard fallback capture"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 10000, captured + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard());
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    // The original owner lost the clipboard to mousepad's copy; quillory is
    // ended right after the cancel, before its restore is due: it writes the
    // restore at once and hands it to the manager.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 5000, cancels + 1));
    EXPECT_FALSE(clipboard.owner.running());
    app->stop();
    EXPECT_TRUE(app->log().contains(QStringLiteral("Clipboard handed to the clipboard manager"))) << app->log().toStdString();
    EXPECT_TRUE(manager.waitForOutput(QStringLiteral("took over")));
    const SelectionDump after = dumpSelection();
    EXPECT_EQ(targetList(after), targetList(before));
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace corvane::test
