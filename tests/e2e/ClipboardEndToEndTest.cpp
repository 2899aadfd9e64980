// The clipboard as a person's desktop has it, with real processes: another X
// client owns the clipboard (text, HTML and a PNG), mousepad (GTK 3, its
// accessibility bridge off) is the target of the clipboard road, a real xterm
// runs `cat`, and a clipboard manager keeps what quillory owns when it quits.
// The copy road also runs under a keyboard layout switched while quillory
// runs, and one it started under. Hotkey presses are held about 0.15 s, as a
// person holds them.
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <csignal>

#include "ClipboardProcesses.h"
#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "account/SessionKeychain.h"
#include "core/UserDefaults.h"

namespace corvane::test {
namespace {

// The X server's keyboard layout, set with setxkbmap as a person switches it;
// the layout it had comes back when the case ends, however it ends.
class KeyboardLayout {
public:
    // Reads the layout and variant in force before changing them, since they cannot be asked for
    // afterwards. Each line of the query is cut at its first colon and trimmed; a line that is
    // absent leaves its member empty.
    explicit KeyboardLayout(const QStringList& arguments) {
        for (const QString& line : runText(QStringLiteral("setxkbmap"), {QStringLiteral("-query")}).split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("layout:"))) layout_ = line.section(QLatin1Char(':'), 1).trimmed();
            if (line.startsWith(QStringLiteral("variant:"))) variant_ = line.section(QLatin1Char(':'), 1).trimmed();
        }
        // Runs setxkbmap to its end, so the new layout is in force when the constructor returns
        // with set true.
        set = QProcess::execute(QStringLiteral("setxkbmap"), arguments) == 0;
    }
    // The variant is passed even when it is empty. Otherwise a case's own variant, such as dvorak,
    // would stay behind on the restored layout. Without a known layout, us is used.
    ~KeyboardLayout() {
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout_.isEmpty() ? QStringLiteral("us") : layout_,
                                                        QStringLiteral("-variant"), variant_});
    }
    // True only when setxkbmap exited with 0. A constructor cannot end a test with an assertion,
    // so each case asserts this before it relies on the layout.
    bool set = false;

private:
    QString layout_;
    QString variant_;
};

// The suite is set up once, so the app, its log and the fixture carry over from one case to the
// next. Cases therefore reset the fixture before a press and count log lines beforehand, to tell
// their own capture from earlier ones.
class ClipboardEndToEndTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSignedInSuite(QStringLiteral("clip-e2e"), 3);
    }
    // A folder of this case's own.
    QString caseDir() {
        // Named after the running test, so documents and outputs of different cases do not mix.
        // mkpath() accepts a folder that already exists, so this can be called repeatedly.
        const QString path = dir->path() + QLatin1Char('/') +
                             QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(path);
        return path;
    }
    // One selection in mousepad taken by the copy road with the hotkey held,
    // accepted, the document saved and read back, and another client's
    // clipboard compared target by target afterwards.
    void copyRoadRound(const QString& folder, const QString& document) {
        QDir().mkpath(folder);
        ForeignClipboard clipboard(folder);
        ASSERT_TRUE(clipboard.started) << clipboard.owner.output().toStdString();
        // Taken while the foreign client still owns the clipboard; everything afterwards is
        // measured against it.
        const SelectionDump before = dumpSelection();
        // Makes sure that text, HTML and image are really on offer. Without this, an empty
        // clipboard before and after would compare as equal.
        ASSERT_EQ(targetList(before), "TIMESTAMP TARGETS UTF8_STRING text/html image/png");
        Mousepad mousepad(folder, document);
        ASSERT_TRUE(mousepad.started);
        ASSERT_TRUE(mousepad.selectAll()) << "mousepad never became the active window";

        fixture->reset();
        // The log keeps lines from earlier captures. Counting first and then waiting for count + 1
        // makes each wait end only on a line from this press.
        const int captured = app->count(QStringLiteral("Clipboard fallback capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        holdHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 20000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        const QJsonObject body = fixture->requestBody(QStringLiteral("/api/improve"));
        // Shows that the copy was taken from mousepad and not from the foreign clipboard's text.
        // Whitespace at the ends is ignored.
        EXPECT_EQ(body.value(QStringLiteral("prompt")).toString().trimmed(), document) << "the copy took the selection";
        ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
        // Return must reach the overlay. Pressed too early, it would go to mousepad, where the
        // whole text is still selected, and replace it.
        ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1)) << app->log().toStdString();
        EXPECT_EQ(mousepad.savedText(), QStringLiteral("Improved: ") + document);
        // The clipboard is put back some time after the paste is logged, so this polls. The fresh
        // dump below then compares target by target, so a failure names the one that differs.
        EXPECT_TRUE(waitUntil([&] { return dumpSelection() == before; }));
        const SelectionDump after = dumpSelection();
        EXPECT_EQ(targetList(after), targetList(before));
        // Walks only the targets from before; extra ones are caught by the comparison of the lists
        // above.
        for (auto it = before.bytes.begin(); it != before.bytes.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        // Looks through the whole log, so a chord that failed in an earlier round shows here too.
        EXPECT_FALSE(app->log().contains(QStringLiteral("Copy chord could not be sent")));
    }
};

TEST_F(ClipboardEndToEndTest, TheCopyRoadLeavesAnotherApplicationsClipboardExactlyAsItWas) {
    // The four ways a capture can finish: the result is accepted, it is dismissed, the server
    // fails, or no answer comes in time.
    enum class End { accept, escape, serverError, timeout };
    struct Case {
        const char* name;
        End end;
        QString document;
        QString written;
    };
    // Only the accepted case changes the document; in the other three the text written must equal
    // the text that was there.
    const Case cases[] = {
        {"accept", End::accept, QStringLiteral("keep this but change that"),
         QStringLiteral("Improved: keep this but change that")},
        {"escape", End::escape, QStringLiteral("leave me alone"), QStringLiteral("leave me alone")},
        {"server error", End::serverError, QStringLiteral("fails on the server"), QStringLiteral("fails on the server")},
        {"timeout", End::timeout, QStringLiteral("never answered"), QStringLiteral("never answered")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The app is shared by the rounds, so one that ended in an earlier round is noticed here
        // and not as a missing log line later.
        ASSERT_TRUE(app->running());
        // Spaces in the case name become hyphens, so "server error" works in a folder named
        // server-error.
        const QString folder = caseDir() + QLatin1Char('/') + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(folder);
        ForeignClipboard clipboard(folder);
        ASSERT_TRUE(clipboard.started) << clipboard.owner.output().toStdString();
        const SelectionDump before = dumpSelection();
        ASSERT_EQ(targetList(before), "TIMESTAMP TARGETS UTF8_STRING text/html image/png");

        Mousepad mousepad(folder, c.document);
        ASSERT_TRUE(mousepad.started);
        ASSERT_TRUE(mousepad.selectAll()) << "mousepad never became the active window";

        fixture->reset();
        // The answer has to be in place before the hotkey is pressed, because the press sends the
        // request.
        if (c.end == End::serverError)
            fixture->script(QStringLiteral("/api/improve"), 500, QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}});
        // Holds the answer back, so that the loading watchdog fires first and the round ends
        // without a result.
        if (c.end == End::timeout) fixture->script(QStringLiteral("/api/improve"), 200, QJsonObject{}, 40.0);
        const int captured = app->count(QStringLiteral("Clipboard fallback capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        const int fired = app->count(QStringLiteral("loading watchdog fired"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        holdHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 20000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        // No count is needed for the server failure, since this round alone scripts a 500. The
        // other two ends wait for a line beyond those counted before.
        if (c.end == End::serverError)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("improve failed: server(500)"))) << app->log().toStdString();
        else if (c.end == End::timeout)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("loading watchdog fired"), 20000, fired + 1));
        else
            ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
        // The overlay takes the keyboard after a failure or a timeout as well, so Escape goes to
        // it and not to mousepad.
        ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
        // Marks where this ending starts in the log. It is taken before the key, since a quick
        // restore could otherwise be logged ahead of the mark and be missed.
        const qsizetype ended = app->log().size();
        pressKeys(c.end == End::accept ? QStringLiteral("Return") : QStringLiteral("Escape"));
        if (c.end == End::accept)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1));
        // Past every restore, also one waiting for a fetch.
        ASSERT_TRUE(app->waitForClipboardSettled(ended)) << app->log().toStdString();

        EXPECT_EQ(mousepad.savedText(), c.written);
        // The clipboard has settled by now, so one dump is enough and no polling is needed.
        const SelectionDump after = dumpSelection();
        EXPECT_EQ(targetList(after), targetList(before));
        for (auto it = before.bytes.begin(); it != before.bytes.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }
}

TEST_F(ClipboardEndToEndTest, TheCopyRoadCopiesAndPastesRightWhateverTheKeyboardLayout) {
    {
        SCOPED_TRACE("dvorak, switched while quillory runs");
        // Lives in a block of its own, so the former layout is back before the next part sets
        // another one.
        KeyboardLayout dvorak({QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")});
        ASSERT_TRUE(dvorak.set);
        copyRoadRound(caseDir() + QStringLiteral("/dvorak"), QStringLiteral("switched to dvorak meanwhile"));
    }
    {
        SCOPED_TRACE("quillory started under ru");
        // Set before the app is restarted, so the app never sees another layout in this run. The
        // letter keys give Cyrillic here, so the copy and paste chords cannot rely on a key that
        // types a Latin c or v.
        KeyboardLayout russian({QStringLiteral("ru")});
        ASSERT_TRUE(russian.set);
        app->stop();
        ASSERT_TRUE(app->start()) << app->log().toStdString();
        // Both lines are awaited before a press: until the hotkey is registered a press goes
        // unheard, and the restarted app has to have its session back before it is used.
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey"))) << app->log().toStdString();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Restored Supabase session"))) << app->log().toStdString();
        copyRoadRound(caseDir() + QStringLiteral("/ru"), QStringLiteral("started under a russian layout"));
    }
}

TEST_F(ClipboardEndToEndTest, AnXtermIsReadFromWhatIsHighlightedAndPastedWithoutInterruptingItsProgram) {
    // The hotkey is tried both held down and briefly tapped, as modifiers still down at capture
    // time could change what a sent key means.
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
        // The highlight reaches PRIMARY a moment after the clicks, so it is read back with xclip
        // until it is exactly the line. Later failures then cannot be blamed on a missed
        // highlight.
        ASSERT_TRUE(waitUntil([&] {
            return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
                   line;
        })) << "the triple click highlighted nothing";
        typeText(QStringLiteral("half a line "));  // typed, not yet sent: Ctrl+C would throw it away

        fixture->reset();
        // Terminals have a log line of their own. Waiting for it proves that the text came from
        // the highlight and not through the copy road.
        const int captured = app->count(QStringLiteral("Terminal selection capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Terminal selection capture"), 20000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve"))[0].toObject().value(QStringLiteral("body")).toString()
                        .contains(line));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
        ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
        // A copy chord of Ctrl+C would have interrupted cat in the terminal, so a cat still
        // running shows that none was sent.
        EXPECT_TRUE(xterm.catRunning()) << "the hotkey interrupted the program";
        const qsizetype accepted = app->log().size();
        pressKeys(QStringLiteral("Return"));
        // The overlay had the keyboard, so xterm is made the active window again to receive the
        // paste and the Return after it.
        ASSERT_TRUE(xterm.activate());
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1));
        // The paste is in the line being typed: xterm shows the tty's echo of it.
        ASSERT_TRUE(waitUntil([&] { return xterm.shown().contains(QStringLiteral("Improved: ") + line); }, 10000))
            << xterm.shown().toStdString() << "\n" << app->log().right(1500).toStdString();
        pressKeys(QStringLiteral("Return"));  // the pasted line goes to cat

        // The terminal hands a line to cat only once Return is pressed, so the output is looked at
        // after that and not right after the paste.
        EXPECT_TRUE(waitUntil([&] { return xterm.catOutput() == QStringLiteral("Improved: ") + line + QLatin1Char('\n'); }))
            << xterm.catOutput().toStdString();
        EXPECT_TRUE(xterm.catRunning());
        ASSERT_TRUE(app->waitForClipboardSettled(accepted)) << app->log().toStdString();
        // The owner's process ends when it loses the clipboard, as the ending case below relies
        // on. Still running, it shows that the clipboard was not even borrowed, which equal
        // contents alone would not prove.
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

    // The same helper as for xterm with another program in it, so both terminals face the same
    // steps and the same checks.
    XTermWithCat alacritty(folder, line, XTermWithCat::Program::alacritty);
    ASSERT_TRUE(alacritty.started) << "alacritty did not start";
    ASSERT_TRUE(alacritty.activate()) << "alacritty never became the active window";
    alacritty.highlightFirstLine();
    // Confirms that PRIMARY holds the line before the hotkey is pressed, so a failed capture
    // points at quillory and not at the triple click.
    ASSERT_TRUE(waitUntil([&] {
        return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
               line;
    })) << "the triple click highlighted nothing";

    fixture->reset();
    const int captured = app->count(QStringLiteral("Terminal selection capture"));
    const int painted = app->count(QStringLiteral("timing result-painted"));
    const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
    holdHotkey();
    // The terminal line is expected here too, although the selection's owner is not the active
    // window itself. Taking the two for different programs would send the capture down another
    // road.
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Terminal selection capture"), 20000, captured + 1)) << app->log().right(1500).toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    EXPECT_TRUE(alacritty.catRunning()) << "the hotkey interrupted the program";
    // The mark is set before Return, so the wait below sees the whole restore that this accept
    // causes.
    const qsizetype accepted = app->log().size();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(alacritty.activate());
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1));
    // The restore waits until alacritty fetched what it pastes.
    ASSERT_TRUE(app->waitForClipboardSettled(accepted)) << app->log().toStdString();
    pressKeys(QStringLiteral("Return"));  // the pasted line goes to cat
    EXPECT_TRUE(waitUntil([&] { return alacritty.catOutput() == QStringLiteral("Improved: ") + line + QLatin1Char('\n'); }))
        << alacritty.catOutput().toStdString();
    EXPECT_TRUE(alacritty.catRunning());
    // Only the contents are compared, not the owner: here the clipboard may be used for the paste
    // as long as it is put back.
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
    // Offset 10 counts from zero: "make this " is 10 characters long, and the 6 that follow are
    // the word.
    emacs.markRegion(10, 6);  // "better"
    ASSERT_TRUE(waitUntil([&] {
        return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
               QStringLiteral("better");
    })) << "no region";

    fixture->reset();
    // A third capture line, apart from those of the copy road and of terminals, so the wait also
    // checks which way the text was read.
    const int captured = app->count(QStringLiteral("Highlighted selection capture"));
    const int painted = app->count(QStringLiteral("timing result-painted"));
    const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Highlighted selection capture"), 20000, captured + 1))
        << app->log().right(1500).toStdString();
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
    ASSERT_TRUE(app->waitForKeyboard()) << "the overlay never took the keyboard";
    const qsizetype accepted = app->log().size();
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1));
    // Waiting here keeps the next key out of the paste: the rewrite is in place and the clipboard
    // is back before anything is typed.
    ASSERT_TRUE(app->waitForClipboardSettled(accepted)) << app->log().toStdString();
    ASSERT_TRUE(emacs.activate());
    typeText(QStringLiteral("!"));
    // The text is "make this ", then the rewrite "Improved: better", then the typed "!", then "
    // please". The key lands right behind the rewrite, and the words around the region are
    // untouched.
    EXPECT_EQ(emacs.savedText(), QStringLiteral("make this Improved: better! please"));
    EXPECT_EQ(dumpSelection(), before) << "the clipboard was not restored: " << describe(dumpSelection());
}

// True when another client can grab quillory's hotkey (Ctrl+Alt+Space) on
// the root window: nobody holds it.
bool hotkeyIsFree() {
    // A connection of its own, because X refuses a grab only when a different client already holds
    // it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect() returns an object even on failure, and that has to be released too. With no
    // server to ask, the hotkey is reported as not free.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    // Looks up which key gives a space under the present mapping. The list is allocated by the
    // library, so it is freed here; a null list leaves the keycode at 0.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_space);
    const xcb_keycode_t space = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // The checked form waits for the server's verdict. A null error means the grab was granted,
    // while an error means that the same key and modifiers are already taken.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, modifiers, space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // Keycode 0 stands for any key in a grab, so an answer to that request says nothing about the
    // hotkey and never counts as free.
    const bool free = space != 0 && !error;
    std::free(error);
    // Lets go of the trial grab at once, so that asking does not itself take the hotkey away.
    if (free) xcb_ungrab_key(c, space, root, modifiers);
    xcb_disconnect(c);
    return free;
}

// Last: it ends quillory, once per case. However the app is told to end while
// a capture on the clipboard road is under way (Escape just pressed, the
// request still out, the result on the panel, Accept just pressed), it ends
// at once, puts the clipboard back for a clipboard manager to keep, and lets
// go of its hotkey.
TEST_F(ClipboardEndToEndTest, EndingQuilloryFromACaptureKeepsTheClipboardAndFreesTheHotkey) {
    // The moments at which the signal arrives. The number of each also goes into the document, so
    // every case sends a different text.
    enum class When { afterEscape, loading, result, justAccepted };
    struct Case {
        const char* name;
        When when;
        int signal;
    };
    // Three different signals are used, and each has to lead to the same orderly end.
    const Case cases[] = {
        {"SIGTERM after Escape", When::afterEscape, SIGTERM},
        {"SIGINT while loading", When::loading, SIGINT},
        {"SIGHUP with the result open", When::result, SIGHUP},
        {"SIGTERM just after Accept", When::justAccepted, SIGTERM},
    };
    // Started once, ahead of all the cases, because it has to be there whenever quillory quits.
    // Its output grows from case to case, which is why takeovers are counted below.
    LineProcess manager;
    ASSERT_TRUE(manager.start(QStringLiteral(QUILLORY_CLIP_MANAGER_PATH), {}, QStringLiteral("ready")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends the app, so the next one starts it again and waits until the hotkey is
        // registered.
        if (!app->running()) {
            ASSERT_TRUE(app->start()) << app->log().toStdString();
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Registered hotkey"))) << app->log().toStdString();
        }
        // Also shows that the probe can say no for this very key; otherwise a yes at the end would
        // prove little.
        EXPECT_FALSE(hotkeyIsFree()) << "quillory holds its hotkey while it runs";
        const QString folder = caseDir() + QLatin1Char('/') + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'));
        QDir().mkpath(folder);
        ForeignClipboard clipboard(folder);
        ASSERT_TRUE(clipboard.started);
        const SelectionDump before = dumpSelection();

        Mousepad mousepad(folder, QStringLiteral("copied away %1").arg(int(c.when)));
        ASSERT_TRUE(mousepad.started);
        ASSERT_TRUE(mousepad.selectAll());
        fixture->reset();
        // With the answer held back, the request is still out when the signal comes.
        if (c.when == When::loading) fixture->script(QStringLiteral("/api/improve"), 200, QJsonObject{}, 40.0);
        const int captured = app->count(QStringLiteral("Clipboard fallback capture"));
        const int painted = app->count(QStringLiteral("timing result-painted"));
        holdHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Clipboard fallback capture"), 20000, captured + 1)) << app->log().toStdString();
        ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve"), 1));
        // While loading there is no result to wait for, so that case goes straight on to the
        // signal.
        if (c.when != When::loading) {
            ASSERT_TRUE(app->waitForLog(QStringLiteral("timing result-painted"), 20000, painted + 1));
            ASSERT_TRUE(app->waitForKeyboard());
        }
        if (c.when == When::afterEscape) {
            // Counted just before the key and awaited just after it. The signal follows as soon as
            // the key was handled, without waiting for the clipboard to be put back.
            const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
            pressKeys(QStringLiteral("Escape"));
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
        } else if (c.when == When::justAccepted) {
            // Waits only for the press to be noted, not for the paste, so the app is told to end
            // while the accept is still being carried out.
            const int accepts = app->count(QStringLiteral("Accept pressed"));
            pressKeys(QStringLiteral("Return"));
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Accept pressed"), 20000, accepts + 1));
        }
        // From here on the foreign client is gone, so its contents can return only by way of
        // quillory.
        EXPECT_FALSE(clipboard.owner.running()) << "the copy took the clipboard from its owner";
        // Taken after the copy and before the signal, so that a takeover from an earlier case
        // cannot pass for the one expected at the end.
        const int saved = int(manager.output().count(QStringLiteral("took over")));
        ASSERT_EQ(::kill(pid_t(app->pid()), c.signal), 0);
        // The end is seen before stop() is called, so it was the one signal that caused it and not
        // the helper.
        EXPECT_TRUE(waitUntil([&] { return !app->running(); })) << "it did not end on the first signal";
        app->stop();
        EXPECT_TRUE(app->log().contains(QStringLiteral("Clipboard handed to the clipboard manager"))) << app->log().toStdString();
        // The handover is confirmed from the manager's side as well. Reading the clipboard before
        // that could find no owner at all.
        EXPECT_TRUE(waitUntil([&] { return manager.output().count(QStringLiteral("took over")) > saved; }));
        const SelectionDump after = dumpSelection();
        EXPECT_EQ(targetList(after), targetList(before));
        // Neither the first owner nor quillory is running now, so these bytes come from the
        // clipboard manager. They must still match the foreign client's, target for target.
        EXPECT_EQ(after, before);
        // Asked once the process is gone, when the server has no client left that holds the grab.
        EXPECT_TRUE(hotkeyIsFree()) << "the hotkey is still grabbed after quillory ended";
    }
}

}  // namespace
}  // namespace corvane::test
