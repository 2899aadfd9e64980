// The selection owner against other X clients: xclip reads what we serve and
// serves what we read, so neither side is our own code.
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "QtTestSupport.h"
#include "clipboard/HostileOwner.h"
#include "core/Task.h"
#include "platform/Clipboard.h"
#include "platform/SelectionOwner.h"

using namespace corvane;
using platform::SelectionContents;
using platform::SelectionOwner;
using platform::SelectionTarget;

namespace {

// Runs xclip with `arguments` while our event loop keeps serving; its output.
std::optional<QByteArray> xclip(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral("xclip"), arguments);
    if (!process.waitForStarted(5000)) return std::nullopt;
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    QByteArray output;
    test::waitUntil([&] {
        output += process.readAllStandardOutput();
        return process.state() == QProcess::NotRunning;
    }, 10000);
    output += process.readAllStandardOutput();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitCode() != 0) return std::nullopt;
    return output;
}

QStringList targetsOffered(const QString& selection) {
    auto out = xclip({QStringLiteral("-selection"), selection, QStringLiteral("-o"), QStringLiteral("-t"),
                      QStringLiteral("TARGETS")});
    return out ? QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{};
}

std::optional<QByteArray> bytesOf(const QString& selection, const QString& target) {
    return xclip({QStringLiteral("-selection"), selection, QStringLiteral("-o"), QStringLiteral("-t"), target});
}

QByteArray pngLike(int size) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; bytes.size() < size; ++i) bytes.append(char((i * 131 + i / 7) & 0xff));
    return bytes;
}

class SelectionOwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = SelectionOwner::instance();
        ASSERT_TRUE(owner);
        owner->setMaxChunkBytesForTesting(defaultChunk);
    }
    void TearDown() override { owner->setMaxChunkBytesForTesting(defaultChunk); }
    SelectionOwner* owner = nullptr;
    int defaultChunk = SelectionOwner::instance() ? SelectionOwner::instance()->maxChunkBytes() : 0;
};

TEST_F(SelectionOwnerTest, ServesExactlyItsTargetsByteForByteIncludingInPieces) {
    const SelectionContents contents{
        {"text/html", "text/html", 8, QByteArray("<b>caf\xc3\xa9</b>")},
        {"UTF8_STRING", "UTF8_STRING", 8, QByteArray("caf\xc3\xa9")},
        {"image/png", "image/png", 8, pngLike(300000)},
        {"application/x-empty", "application/x-empty", 8, QByteArray("")},
    };
    for (int chunk : {defaultChunk, 4096}) {
        SCOPED_TRACE(chunk);
        owner->setMaxChunkBytesForTesting(chunk);  // 4096: the image goes out INCR
        ASSERT_TRUE(owner->own("CLIPBOARD", contents));
        QStringList offered = targetsOffered(QStringLiteral("clipboard"));
        for (const char* protocol : {"TARGETS", "TIMESTAMP", "MULTIPLE"}) offered.removeAll(QString::fromLatin1(protocol));
        EXPECT_EQ(offered, (QStringList{"text/html", "UTF8_STRING", "image/png", "application/x-empty"}));
        for (const auto& t : contents)
            EXPECT_EQ(bytesOf(QStringLiteral("clipboard"), QString::fromLatin1(t.target)), t.bytes) << t.target.constData();
    }
}

TEST_F(SelectionOwnerTest, ReadsEveryTargetOfAnotherClientIncludingInPieces) {
    // Larger than xclip's largest request (about 4 MB with BIG-REQUESTS):
    // it serves the image in INCR pieces.
    const QByteArray image = pngLike(5000000);
    const xcb_window_t earlier = owner->owner("CLIPBOARD");
    QProcess serving;
    serving.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                            QStringLiteral("image/png"), QStringLiteral("-i")});
    ASSERT_TRUE(serving.waitForStarted(5000));
    serving.write(image);
    serving.closeWriteChannel();
    ASSERT_TRUE(test::waitUntil([&] {
        const xcb_window_t now = owner->owner("CLIPBOARD");
        return now != XCB_WINDOW_NONE && now != earlier && now != owner->window();
    }));

    const platform::SelectionRead read = test::await(owner->read("CLIPBOARD"));
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.contents.size(), 1u);
    EXPECT_EQ(read.contents.front().target, QByteArray("image/png"));
    EXPECT_EQ(read.contents.front().type, QByteArray("image/png"));
    EXPECT_EQ(read.contents.front().bytes.size(), image.size());
    EXPECT_EQ(read.contents.front().bytes, image);
    owner->disown("CLIPBOARD");
    serving.waitForFinished(5000);
}

// Put back, a clipboard offers the list of targets its owner gave, in its
// order and with its protocol targets, less a data target that was not kept.
TEST_F(SelectionOwnerTest, OffersTheTargetsAnotherOwnerListedAsItListedThem) {
    const xcb_window_t earlier = owner->owner("CLIPBOARD");
    QProcess serving;
    serving.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    ASSERT_TRUE(serving.waitForStarted(5000));
    serving.write("theirs");
    serving.closeWriteChannel();
    ASSERT_TRUE(test::waitUntil([&] {
        const xcb_window_t now = owner->owner("CLIPBOARD");
        return now != XCB_WINDOW_NONE && now != earlier && now != owner->window();
    }));
    const QStringList theirs = targetsOffered(QStringLiteral("clipboard"));
    ASSERT_FALSE(theirs.isEmpty());
    platform::SelectionRead read = test::await(owner->read("CLIPBOARD"));
    ASSERT_TRUE(owner->own("CLIPBOARD", read.contents, read.listed));
    EXPECT_EQ(targetsOffered(QStringLiteral("clipboard")), theirs);
    EXPECT_EQ(bytesOf(QStringLiteral("clipboard"), QStringLiteral("UTF8_STRING")), QByteArray("theirs"));
    serving.waitForFinished(5000);

    const SelectionTarget text{"UTF8_STRING", "UTF8_STRING", 8, QByteArray("kept")};
    const struct {
        const char* name;
        std::vector<QByteArray> listed;
        QStringList offered;
    } cases[] = {
        {"a toolkit's list, protocol targets first",
         {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS", "UTF8_STRING"},
         {"TIMESTAMP", "TARGETS", "MULTIPLE", "SAVE_TARGETS", "UTF8_STRING"}},
        {"a data target that was not kept", {"TARGETS", "image/png", "UTF8_STRING"}, {"TARGETS", "UTF8_STRING"}},
        {"no list given", {}, {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(owner->own("CLIPBOARD", {text}, c.listed));
        EXPECT_EQ(targetsOffered(QStringLiteral("clipboard")), c.offered);
        EXPECT_EQ(bytesOf(QStringLiteral("clipboard"), QStringLiteral("UTF8_STRING")), QByteArray("kept"));
    }
    owner->disown("CLIPBOARD");
}

// On quitting, what we own goes to the clipboard manager. One that answers
// the request has it; so has one that copies every target and never
// answers (xfce4-clipman), which the app must not wait out; one that
// ignores the request has nothing.
TEST_F(SelectionOwnerTest, TheClipboardManagerHasOurTargetsOnceItAnsweredOrReadThemAll) {
    const SelectionTarget text{"UTF8_STRING", "UTF8_STRING", 8, QByteArray("kept")};
    const SelectionTarget html{"text/html", "text/html", 8, QByteArray("<b>kept</b>")};
    const struct {
        const char* mode;
        double timeoutSeconds;
        bool handedOver;
        const char* said;
    } cases[] = {
        {"answers", 20.0, true, "saved 2"},
        {"copies", 20.0, true, "saved 2"},
        {"ignores", 1.0, false, "ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QProcess manager;
        manager.start(QStringLiteral(QUILLORY_CLIP_MANAGER_PATH), {QString::fromLatin1(c.mode)});
        QByteArray said;
        const auto hears = [&](const char* line) {
            return test::waitUntil([&] {
                said += manager.readAllStandardOutput();
                return said.contains(line);
            }, 10000);
        };
        ASSERT_TRUE(hears("ready"));
        ASSERT_TRUE(owner->own("CLIPBOARD", {text, html}));
        EXPECT_EQ(owner->handOffToClipboardManager(c.timeoutSeconds), c.handedOver);
        // As the app quits then: nothing more is served.
        owner->disown("CLIPBOARD");
        EXPECT_TRUE(hears(c.said)) << said.toStdString();
        manager.kill();
        manager.waitForFinished(5000);
    }
}

TEST_F(SelectionOwnerTest, EveryOwnerChangeMovesTheCounterEvenInTheSameMillisecond) {
    auto& clipboard = platform::Clipboard::instance();
    for (int i = 0; i < 5; ++i) {
        const quint64 before = clipboard.foreignChangeCount();
        // Ours, then another client's right after: both are counted, the
        // other's as foreign, whatever their timestamps.
        ASSERT_TRUE(clipboard.setText(QStringLiteral("ours %1").arg(i)));
        // xclip takes the clipboard and goes on serving in the background.
        ASSERT_TRUE(xclip({QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, QByteArray("theirs")));
        EXPECT_TRUE(test::waitUntil([&] { return clipboard.foreignChangeCount() > before; })) << i;
    }
}

// A requestor on a connection of its own, as clipboard managers ask: several
// targets at once through MULTIPLE.
TEST_F(SelectionOwnerTest, AnswersSeveralTargetsAtOnceAndRefusesWhatItDoesNotHave) {
    ASSERT_TRUE(owner->own("CLIPBOARD", {{"UTF8_STRING", "UTF8_STRING", 8, QByteArray("text")},
                                         {"text/html", "text/html", 8, QByteArray("<i>html</i>")}}));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply->atom;
        free(reply);
        return a;
    };
    const xcb_window_t window = xcb_generate_id(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t pairs[] = {atom("UTF8_STRING"), atom("A"), atom("text/html"), atom("B"), atom("image/png"), atom("C")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("PAIRS"), atom("ATOM_PAIR"), 32, 6, pairs);
    xcb_convert_selection(c, window, atom("CLIPBOARD"), atom("MULTIPLE"), atom("PAIRS"), XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_atom_t answered = XCB_ATOM_NONE;
    ASSERT_TRUE(test::waitUntil([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY)
                answered = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property;
            free(e);
            if (answered != XCB_ATOM_NONE) return true;
        }
        return false;
    }));
    EXPECT_EQ(answered, atom("PAIRS"));
    auto property = [&](const char* name) {
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), XCB_ATOM_ANY, 0, 1024), nullptr);
        QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
        return bytes;
    };
    EXPECT_EQ(property("A"), QByteArray("text"));
    EXPECT_EQ(property("B"), QByteArray("<i>html</i>"));
    const QByteArray list = property("PAIRS");
    ASSERT_EQ(list.size(), 24);
    const auto* answeredPairs = reinterpret_cast<const xcb_atom_t*>(list.constData());
    EXPECT_EQ(answeredPairs[3], atom("B"));
    EXPECT_EQ(answeredPairs[5], xcb_atom_t(XCB_ATOM_NONE)) << "a target it does not have is refused";
    xcb_disconnect(c);
}

// Runs `read` while a 10 ms timer marks the turns of the event loop; the
// longest stretch without a turn and the seconds the read took. On a busy
// machine the timer fires less often, but only a loop that stood still for
// the wait, or a good part of it, leaves a stretch of half a second.
template <typename T>
std::tuple<T, double, double> readTimingTurns(QCoro::Task<T>&& read) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestStill = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStill = std::max(longestStill, clock.elapsed() - lastTurn);
        lastTurn = clock.elapsed();
    });
    ticker.start(10);
    T result = test::await(std::move(read));
    longestStill = std::max(longestStill, clock.elapsed() - lastTurn);
    return {std::move(result), longestStill / 1000.0, clock.elapsed() / 1000.0};
}

// An owner that never answers, or answers only after we gave up, or sends a
// transfer far longer than we wait for, or dies in the middle of one: the
// event loop keeps turning while we wait, what was not answered is reported,
// and nothing it sends late reaches a later read of another owner.
TEST_F(SelectionOwnerTest, HostileOwnersNeitherHoldTheEventLoopNorReachALaterRead) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<QByteArray> kept;  // the targets read in time
    };
    const std::vector<Case> cases{
        {"silent", {QStringLiteral("silent")}, {}},
        {"answers after we gave up", {QStringLiteral("late"), QStringLiteral("2300"), QStringLiteral("old clipboard")}, {}},
        {"endless INCR", {QStringLiteral("incr"), QStringLiteral("209715200")}, {"UTF8_STRING"}},
        // Its pieces so far are not the target's bytes: nothing of it is kept.
        {"dies mid-INCR", {QStringLiteral("incr"), QStringLiteral("209715200"), QStringLiteral("3")}, {"UTF8_STRING"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HostileOwner hostile(c.arguments);
        // The next owner (a copy in the application in front) answers a
        // moment after it is asked.
        test::HostileOwner next({QStringLiteral("late"), QStringLiteral("300"), QStringLiteral("the selected words")});
        ASSERT_TRUE(hostile.take());

        auto [read, still, seconds] = readTimingTurns(owner->read("CLIPBOARD"));
        EXPECT_FALSE(read.complete);
        std::vector<QByteArray> kept;
        for (const auto& t : read.contents) kept.push_back(t.target);
        EXPECT_EQ(kept, c.kept);
        EXPECT_LT(seconds, 3.0);
        EXPECT_LT(still, 0.5) << "the event loop stood still for " << still << " of " << seconds << " s";

        ASSERT_TRUE(next.take());
        auto& clipboard = platform::Clipboard::instance();
        EXPECT_EQ(test::await(clipboard.readText()), QStringLiteral("the selected words"));
    }
}

// A read still waiting on an owner that never answers when our side of it
// ends: it is unwound there and then (each local destroyed once), not left
// suspended with its frames, and nothing resumes it afterwards.
TEST_F(SelectionOwnerTest, AReadWhoseSelectionOwnerEndsIsUnwoundNotLeftWaiting) {
    struct Counted {
        int* destroyed;
        ~Counted() { ++*destroyed; }
    };
    test::HostileOwner silent({QStringLiteral("silent")});
    ASSERT_TRUE(silent.take());
    auto reader = SelectionOwner::open();
    ASSERT_TRUE(reader);
    int destroyed = 0;
    bool waiting = false;
    bool resumed = false;
    startTaskNow([&destroyed, &waiting, &resumed, r = reader.get()]() -> QCoro::Task<> {
        Counted local{&destroyed};
        waiting = true;
        co_await r->read("CLIPBOARD", 60);
        resumed = true;
    });
    ASSERT_TRUE(waiting);
    EXPECT_EQ(destroyed, 0);

    reader.reset();
    EXPECT_EQ(destroyed, 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(resumed);
}

TEST_F(SelectionOwnerTest, SameClientTellsWindowsOfOneProgramApart) {
    EXPECT_TRUE(owner->sameClient(owner->window(), owner->window() + 1));
    EXPECT_FALSE(owner->sameClient(owner->window(), XCB_WINDOW_NONE));
    EXPECT_FALSE(owner->sameClient(owner->window(), owner->window() ^ 0x40000000));
}

// A program may own a selection from a window on a second X connection (a
// terminal that keeps its clipboard on its own connection does): that window
// is still the program's, and another program's window is not.
TEST_F(SelectionOwnerTest, SameProcessCountsEveryConnectionOfTheProgram) {
    xcb_connection_t* second = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(second));
    const xcb_window_t own = xcb_generate_id(second);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(second)).data;
    xcb_create_window(second, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    free(xcb_get_input_focus_reply(second, xcb_get_input_focus(second), nullptr));
    EXPECT_FALSE(owner->sameClient(owner->window(), own));
    EXPECT_TRUE(owner->sameProcess(owner->window(), own));
    EXPECT_TRUE(owner->sameProcess(owner->window(), owner->window()));

    // Another program holding a selection (xclip stays until it loses it).
    QProcess other;
    other.start(QStringLiteral("xclip"), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("secondary")});
    ASSERT_TRUE(other.waitForStarted());
    other.write("theirs");
    other.closeWriteChannel();
    xcb_window_t theirs = XCB_WINDOW_NONE;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        theirs = owner->owner("SECONDARY");
        return theirs != XCB_WINDOW_NONE;
    }));
    EXPECT_FALSE(owner->sameProcess(owner->window(), theirs));
    EXPECT_FALSE(owner->sameProcess(theirs, own));
    EXPECT_FALSE(owner->sameProcess(owner->window(), XCB_WINDOW_NONE));
    other.kill();
    other.waitForFinished();
    xcb_disconnect(second);
}

}  // namespace
