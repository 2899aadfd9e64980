/*
 * Runs the clipboard side of a capture against a real X server, with a helper process as the other
 * client that copies, pastes and records the keys it gets. The usual path is to snapshot the
 * clipboard, send a copy chord, wait for the change count to move, read the text, and later
 * restore the snapshot. Restores are queued and shared by the whole process, so the fixture
 * settles them after each test. Tests about deadlines replace the scheduler and advance its time
 * by hand, while traffic with the target still takes real time.
 */
#include <QJsonArray>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "EventWaits.h"
#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "clipboard/HostileOwner.h"
#include "capture/HotkeyService.h"
#include "capture/Pasteboard.h"
#include "capture/PasteboardSnapshot.h"
#include "capture/SyntheticKeystrokes.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/Clipboard.h"
#include "platform/KeyboardMap.h"
#include "platform/SelectionOwner.h"
#include "platform/SyntheticKeys.h"
#include "platform/X11Connection.h"

using namespace corvane;
using platform::Clipboard;
using platform::SyntheticKeys;
using test::TargetAppProcess;

namespace {

QJsonObject cmd(const char* name) {
    return {{QStringLiteral("cmd"), QString::fromLatin1(name)}};
}

// Sets the clipboard from the target application (another X client).
void targetSetsClipboard(TargetAppProcess& target, const std::vector<std::pair<QString, QByteArray>>& formats) {
    // Read before the request: a count taken afterwards could already include the change, and the
    // wait below would then see no difference and time out.
    const quint64 before = Clipboard::instance().changeCount();
    QJsonArray list;
    for (const auto& [format, bytes] : formats)
        list.append(QJsonArray{format, QString::fromLatin1(bytes.toBase64())});
    // The bytes travel as base64 because a JSON string cannot hold arbitrary binary data such as
    // an image.
    QJsonObject command = cmd("clipboard-set");
    command.insert(QStringLiteral("formats"), list);
    target.request(command);
    // Returning only once our own process has noticed the change lets callers take a count or
    // snapshot right away. A failed assertion here leaves this helper, not the calling test.
    ASSERT_TRUE(test::waitUntil([&] { return Clipboard::instance().changeCount() != before; }));
}

void targetSetsText(TargetAppProcess& target, const QString& text) {
    targetSetsClipboard(target, {{QStringLiteral("text/plain"), text.toUtf8()}});
}

// What the target application reads from the clipboard, format by format.
std::map<QString, QByteArray> targetReadsClipboard(TargetAppProcess& target) {
    // Stays empty when the target reports no formats, which is how an emptied clipboard shows up.
    std::map<QString, QByteArray> result;
    const QJsonObject formats = target.request(cmd("clipboard-dump")).value(QStringLiteral("formats")).toObject();
    for (auto it = formats.begin(); it != formats.end(); ++it)
        result[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    return result;
}

// The state of a coroutine that was started but not awaited. The runner writes through pointers to
// value and finished, so the object must not move while it runs.
template <typename T>
struct Running {
    std::optional<T> value;
    bool finished = false;
    // Declared last and therefore destroyed first, before the two members it holds pointers to.
    QCoro::Task<> runner;
};

// Starts the task and returns at once, unlike test::await, so a test can look at finished or
// advance the manual clock while the task is suspended. The heap allocation keeps the addresses
// given to awaitInto valid when the pointer is handed on.
template <typename T>
std::unique_ptr<Running<T>> run(QCoro::Task<T>&& task) {
    auto r = std::make_unique<Running<T>>();
    r->runner = test::detail::awaitInto(std::move(task), &r->value, &r->finished);
    return r;
}

// Changes the layout of the whole X server, so it outlasts the test unless it is set back. When it
// returns, setxkbmap has exited, but this process may not have seen the new map yet; callers poll
// KeyboardMap for that.
void setLayout(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("setxkbmap"), args);
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

class PasteboardCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to wait
        // for keys that cannot be sent.
        ASSERT_TRUE(SyntheticKeys::isAvailable());
        Clipboard::instance();  // starts counting
    }
    // A restore left pending would otherwise run during the next test and change its clipboard.
    void TearDown() override { PasteboardSnapshot::settlePendingRestores(); }
};

TEST_F(PasteboardCaptureTest, CopyArrivesAfterTheUserLetsGoOfTheHotkey) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    target.setText(QStringLiteral("single"), QStringLiteral("hello world"));
    target.select(QStringLiteral("single"), 0, 5);
    ASSERT_TRUE(target.activate());
    // Forgets what the target has recorded so far, so that the list compared at the end belongs to
    // this capture.
    target.request(cmd("clear-keys"));

    // Declared before the hotkey, whose handler refers to both variables: locals are destroyed in
    // reverse order, so the handler goes first.
    std::unique_ptr<Running<PasteboardText>> capture;
    quint64 before = 0;
    HotkeyService hotkey;
    ASSERT_TRUE(hotkey.registerHotkey(49, 0x1800, [&] {
        // Taken before anything can copy, so even a copy that lands before the wait begins counts
        // as a change.
        before = pasteboardChangeCount();
        // The count is a parameter and not a lambda capture: the coroutine outlives this handler
        // call, its parameters are kept in its own frame, but captures would die with the lambda
        // object.
        auto task = [](quint64 count) -> QCoro::Task<PasteboardText> {
            // The snapshot has to come before the chord, or it would hold the copied selection
            // instead of the user's clipboard.
            auto snapshot = co_await PasteboardSnapshot::take();
            co_await postCommandChord(KeyCode::c);
            co_return co_await waitForPasteboardText(count, std::move(snapshot));
        };
        capture = run(task(before));
    }));

    // The user presses Ctrl+Alt+Space and keeps holding it for a moment.
    SyntheticKeys::press(XK_Control_L);
    SyntheticKeys::press(XK_Alt_L);
    SyntheticKeys::press(XK_space);
    ASSERT_TRUE(test::waitUntil([&] { return capture != nullptr; }));
    // The keys stay down for a while, as a person holds them: only time passing shows nothing is sent.
    test::waitUntil([] { return false; }, 200);
    EXPECT_FALSE(capture->finished) << "nothing is sent while the keys are held";
    // The modifiers must come up too before the copy is sent: with Alt still down the target would
    // see Ctrl+Alt+C.
    SyntheticKeys::release(XK_space);
    SyntheticKeys::release(XK_Alt_L);
    SyntheticKeys::release(XK_Control_L);

    ASSERT_TRUE(test::waitUntil([&] { return capture->finished; }));
    EXPECT_TRUE(capture->value->changed);
    EXPECT_EQ(capture->value->text, QStringLiteral("hello"));
    EXPECT_GT(pasteboardChangeCount(), before);
    const QJsonArray keys = target.state().value(QStringLiteral("keys")).toArray();
    EXPECT_EQ(keys, QJsonArray{QStringLiteral("Ctrl+C")}) << "the target saw only our chord";
}

// The copy chord lands as Ctrl+C in the target whatever the layout: one
// switched while we run (Dvorak moves C to another key), and one without any
// Latin letter (Russian), where toolkits take Ctrl with the key in C's place
// as Ctrl+С, not as copy.
TEST_F(PasteboardCaptureTest, TheCopyChordFollowsTheKeyboardLayout) {
    HotkeyService hotkey;  // listens for layout changes, as the app does
    ASSERT_TRUE(hotkey.registerHotkey(49, 0x1800, [] {}));
    // Sets the layout back even when a failed assertion leaves the test early, so later tests do
    // not inherit Dvorak or Russian.
    struct BackToUs {
        ~BackToUs() { setLayout({QStringLiteral("us")}); }
    } backToUs;
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    // The key of C in the starting layout, which has to match plain "us": the end of each round
    // waits for this very keycode to return.
    const xcb_keycode_t qwertyC = platform::KeyboardMap::keycode(XK_c);
    struct Case {
        const char* name;
        QStringList layout;
        // Tells whether our keyboard map has taken on the layout. For Dvorak C must sit on
        // another, existing key; for Russian the lookup gives 0, as no key yields a Latin c.
        std::function<bool()> followed;
    };
    const Case cases[] = {
        {"dvorak", {QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")},
         [&] { return platform::KeyboardMap::keycode(XK_c) != qwertyC && platform::KeyboardMap::keycode(XK_c) != 0; }},
        {"ru", {QStringLiteral("ru")}, [] { return platform::KeyboardMap::keycode(XK_c) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLayout(c.layout);
        // Without this wait the chord could still be built from the previous map.
        ASSERT_TRUE(test::waitUntil(c.followed));
        target.setText(QStringLiteral("single"), QStringLiteral("hello world"));
        target.select(QStringLiteral("single"), 6, 11);
        ASSERT_TRUE(target.activate());
        target.request(cmd("clear-keys"));
        const quint64 before = pasteboardChangeCount();
        EXPECT_TRUE(test::await(postCommandChord(KeyCode::c)));
        // The snapshot is taken after the chord here, which does no harm because nothing is
        // restored. A copy that has already landed is still noticed, since the count was read
        // before the chord.
        const PasteboardText read = test::await(waitForPasteboardText(before, test::await(PasteboardSnapshot::take())));
        EXPECT_TRUE(read.changed);
        EXPECT_EQ(read.text, QStringLiteral("world"));
        EXPECT_EQ(target.state().value(QStringLiteral("keys")).toArray(), QJsonArray{QStringLiteral("Ctrl+C")});
        setLayout({QStringLiteral("us")});
        // Each round starts from the same map, so the next layout's check cannot be met by what
        // the last one left behind.
        ASSERT_TRUE(test::waitUntil([&] { return platform::KeyboardMap::keycode(XK_c) == qwertyC; }));
    }
}

TEST_F(PasteboardCaptureTest, ACopyChordNeverReachesATerminal) {
    TargetAppProcess terminal({QStringLiteral("--app-id"), QStringLiteral("XTerm"), QStringLiteral("--terminal")});
    ASSERT_TRUE(terminal.start());
    terminal.setText(QStringLiteral("multi"), QStringLiteral("$ ls\nfile.txt"));
    // The terminal's own clipboard: its paste then reads no other client.
    targetSetsText(terminal, QStringLiteral("pasted"));
    terminal.focus(QStringLiteral("multi"));
    ASSERT_TRUE(terminal.activate());
    terminal.request(cmd("clear-keys"));

    test::await(postCommandChord(KeyCode::c));
    test::await(postCommandChord(KeyCode::a));
    test::await(postKeystroke(KeyCode::v, EventFlag::command));
    // The paste is sent last and serves as a marker: keys arrive in the order sent, so once it is
    // recorded, a Ctrl+C or Ctrl+A from the two calls before it would be in the list as well.
    ASSERT_TRUE(test::waitUntil([&] { return !terminal.state().value(QStringLiteral("keys")).toArray().isEmpty(); }));
    EXPECT_EQ(terminal.state().value(QStringLiteral("keys")).toArray(), QJsonArray{QStringLiteral("Shift+Ins")})
        << "only xterm's own paste chord arrives";
}

TEST_F(PasteboardCaptureTest, AnUnchangedClipboardEndsTheWaitAtTheDeadline) {
    // The deadline runs on this clock, so the test decides when it passes: 0.3 + 0.28 = 0.58 s is
    // still inside it, and 0.63 s is past it.
    ScopedManualScheduler time;
    LogCapture logs;
    const quint64 before = pasteboardChangeCount();
    auto waiting = run(waitForPasteboardText(before, PasteboardSnapshot{}));
    time.scheduler.advance(0.3);
    EXPECT_FALSE(waiting->finished);
    time.scheduler.advance(0.28);
    EXPECT_FALSE(waiting->finished);
    time.scheduler.advance(0.05);
    // Past the deadline the last read of the real clipboard still has to answer.
    ASSERT_TRUE(test::waitUntil([&] { return waiting->finished; }));
    EXPECT_FALSE(waiting->value->changed);
}

TEST_F(PasteboardCaptureTest, AnImageOnlyCopyChangesTheCountAndGivesNoText) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    // Gives the clipboard text first, so a read that returned stale content would show up as "old
    // text" instead of no text.
    targetSetsText(target, QStringLiteral("old text"));
    LogCapture logs;
    const quint64 before = pasteboardChangeCount();
    target.request(cmd("clipboard-image"));
    auto result = test::await(waitForPasteboardText(before, PasteboardSnapshot{}));
    // Changed without text is a result of its own: something was copied, but nothing that can be
    // improved. An unchanged count means that the copy did nothing.
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(result.text);
    EXPECT_EQ(logs.count(Log::Level::Debug, QStringLiteral("Clipboard fallback produced no text within deadline"),
                         QStringLiteral("capture")),
              1);
}

TEST_F(PasteboardCaptureTest, SnapshotAndRestoreKeepEveryFormatByteForByte) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    // Covers multi-byte UTF-8, a line ending, an image and raw binary. The last entry passes its
    // length because its first byte is zero; without it the array would end there and be empty.
    const std::vector<std::pair<QString, QByteArray>> formats{
        {QStringLiteral("text/plain"), QByteArray("caf\xc3\xa9 \xe2\x86\xa9 text")},
        {QStringLiteral("text/html"), QByteArray("<b>caf\xc3\xa9</b>")},
        {QStringLiteral("image/png"), png},
        {QStringLiteral("text/uri-list"), QByteArray("file:///tmp/a%20b.txt\r\n")},
        {QStringLiteral("application/x-quillory-test"), QByteArray("\x00\x01\x02\xff", 4)},
    };
    targetSetsClipboard(target, formats);

    auto snapshot = test::await(PasteboardSnapshot::take());
    ASSERT_FALSE(snapshot.isEmpty());
    // Moves the clipboard on, since a restore leaves an unchanged clipboard as it is.
    targetSetsText(target, QStringLiteral("something else"));

    PasteboardSnapshot::restore(snapshot, 0.0);
    // Even with a delay of 0 the restore is queued and finishes from the event loop, so the count
    // has to be polled.
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    const auto read = targetReadsClipboard(target);
    // Looks up just the formats that were set; others the target may list are no failure.
    for (const auto& [format, bytes] : formats) {
        ASSERT_TRUE(read.count(format)) << format.toStdString();
        EXPECT_EQ(read.at(format), bytes) << format.toStdString();
    }
}

TEST_F(PasteboardCaptureTest, AClipboardThatNeverChangedKeepsItsOwner) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    auto snapshot = test::await(PasteboardSnapshot::take());
    // A copy that copied nothing: the restore has nothing to do, and taking
    // the clipboard over would lose it when quillory quits.
    PasteboardSnapshot::restore(snapshot, 0.0);
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    // Lets a takeover that might still be on its way reach the X server before ownership is
    // checked.
    ASSERT_TRUE(test::roundTrip());
    // Ownership is checked by itself because the text would read the same if we had taken the
    // clipboard over with a copy of it.
    EXPECT_FALSE(platform::SelectionOwner::instance()->owns("CLIPBOARD"));
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("user's text"));
}

TEST_F(PasteboardCaptureTest, AnEmptyClipboardRestoresAsEmpty) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    Clipboard::instance().clear();
    auto snapshot = test::await(PasteboardSnapshot::take());
    EXPECT_TRUE(snapshot.isEmpty());
    targetSetsText(target, QStringLiteral("copied"));
    // An empty snapshot of a clipboard that really was empty is still something to restore: the
    // copied text has to go. The silent owner's snapshot further down is empty too, but marked
    // incomplete, and there the copy stays.
    PasteboardSnapshot::restore(snapshot, 0.0);
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    EXPECT_TRUE(targetReadsClipboard(target).empty());
}

// The owner never answers: nothing of it could be kept, and the restore
// leaves what the copy put there rather than emptying the clipboard.
TEST_F(PasteboardCaptureTest, AnOwnerThatNeverAnswersLeavesTheClipboardToTheCopy) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    // Another client that holds the clipboard but does not reply to requests for its content.
    test::HostileOwner silent({QStringLiteral("silent")});
    ASSERT_TRUE(silent.take());
    auto snapshot = test::await(PasteboardSnapshot::take());
    // This flag tells "could not be read" from "was empty"; isEmpty() is true in both cases.
    EXPECT_FALSE(snapshot.complete);
    EXPECT_TRUE(snapshot.isEmpty());
    targetSetsText(target, QStringLiteral("copied"));
    PasteboardSnapshot::restore(snapshot, 0.0);
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("copied"));
}

TEST_F(PasteboardCaptureTest, ANewCaptureSettlesTheRestoreOfTheLastOne) {
    ScopedManualScheduler time;
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    auto first = test::await(PasteboardSnapshot::take());
    targetSetsText(target, QStringLiteral("first selection"));  // the first capture's copy
    // The clock stands still, so this restore remains pending until time is advanced or something
    // settles it.
    PasteboardSnapshot::restore(first, 0.2);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 1);

    // The next capture starts before the restore ran.
    auto second = test::await(PasteboardSnapshot::take());
    // Taking a snapshot first carries out the waiting restore. Otherwise the second snapshot would
    // hold "first selection", and the user's own text would be lost for good.
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 0);
    EXPECT_EQ(second.text(), QStringLiteral("user's text"));
    targetSetsText(target, QStringLiteral("second selection"));
    // Well past the 0.2 s of the first restore: a timer left over from it would fire now and
    // replace the second selection.
    time.scheduler.advance(1.0);
    EXPECT_EQ(test::await(Clipboard::instance().readText()), QStringLiteral("second selection")) << "the old restore is gone";
}

TEST_F(PasteboardCaptureTest, ARestoreNeverOverwritesALaterCopyByTheUser) {
    ScopedManualScheduler time;
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    auto snapshot = test::await(PasteboardSnapshot::take());
    targetSetsText(target, QStringLiteral("captured selection"));
    PasteboardSnapshot::restore(snapshot, 0.2);
    // A further change after restore() was called: the clipboard no longer holds what the snapshot
    // was meant to replace.
    targetSetsText(target, QStringLiteral("copied later by the user"));
    LogCapture logs;
    time.scheduler.advance(0.25);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 0);
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("copied later by the user"));
    // Shows that the restore came due and declined, not merely that it has not run yet.
    EXPECT_TRUE(logs.contains(QStringLiteral("restore skipped")));
}

TEST_F(PasteboardCaptureTest, ARestoreAfterAPasteWaitsForTheTargetToFetchTheText) {
    ScopedManualScheduler time;
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    auto snapshot = test::await(PasteboardSnapshot::take());
    ASSERT_TRUE(writePasteboardText(QStringLiteral("improved text"), snapshot));
    PasteboardSnapshot::restore(snapshot, 0.18);
    // Far beyond the 0.18 s asked for: after our own write the delay is a minimum, and the restore
    // also waits for another client to fetch the text.
    time.scheduler.advance(0.5);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 1) << "the paste has not been fetched yet";
    // Our own read does not count as that fetch; the restore is still held back afterwards.
    EXPECT_EQ(test::await(Clipboard::instance().readText()), QStringLiteral("improved text"));

    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("improved text"));
    // The two serials match once the latest text we wrote has been fetched by another client.
    EXPECT_EQ(Clipboard::instance().fetchedWriteSerial(), Clipboard::instance().ownWriteSerial());
    // A short step is enough, as the delay has long passed and just the fetch was missing.
    time.scheduler.advance(0.02);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 0);
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("user's text"));

    // Nobody fetches: the restore comes at the 2 s cap.
    auto again = test::await(PasteboardSnapshot::take());
    ASSERT_TRUE(writePasteboardText(QStringLiteral("never pasted"), again));
    PasteboardSnapshot::restore(again, 0.18);
    // Time counts from the restore call: at 1.9 s it still waits, and at 1.9 + 0.15 = 2.05 s the
    // cap has passed.
    time.scheduler.advance(1.9);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 1);
    time.scheduler.advance(0.15);
    EXPECT_EQ(PasteboardSnapshot::pendingRestoreCount(), 0);
    EXPECT_EQ(test::await(Clipboard::instance().readText()), QStringLiteral("user's text"));
}

TEST_F(PasteboardCaptureTest, AFailedPasteWritePutsTheSnapshotBackAtOnce) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    auto snapshot = test::await(PasteboardSnapshot::take());
    // Fails a single write, so the one that puts the snapshot back can still succeed.
    Clipboard::instance().failNextWriteForTesting();
    EXPECT_FALSE(writePasteboardText(QStringLiteral("improved text"), snapshot));
    // Read without calling restore() or waiting for pending restores: the failed write itself must
    // leave the clipboard as the user had it.
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("user's text"));
}

TEST_F(PasteboardCaptureTest, PastingIntoTheTargetThenRestoringTheClipboard) {
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    targetSetsText(target, QStringLiteral("user's text"));
    target.setText(QStringLiteral("single"), QStringLiteral("rough draft"));
    ASSERT_TRUE(target.activate());

    auto snapshot = test::await(PasteboardSnapshot::take());
    ASSERT_TRUE(writePasteboardText(QStringLiteral("polished draft"), snapshot));
    // Selects the whole field so that the paste replaces "rough draft" instead of being inserted
    // into it.
    test::await(postKeystroke(KeyCode::a, EventFlag::command));
    test::await(postKeystroke(KeyCode::v, EventFlag::command));
    // Queued while the target may not have handled the paste key yet. If the restore did not wait
    // for the fetch, the field could receive the user's old clipboard text.
    PasteboardSnapshot::restore(snapshot, 0.18);
    ASSERT_TRUE(test::waitUntil([&] {
        return target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString() ==
               QStringLiteral("polished draft");
    }));
    // The pasted text can appear before the restore has run, so the clipboard is read only after
    // the queue is empty.
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    EXPECT_EQ(targetReadsClipboard(target)[QStringLiteral("text/plain")], QByteArray("user's text"));
}

}  // namespace
