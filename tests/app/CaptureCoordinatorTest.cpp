/*
 * Drives a CaptureCoordinator through whole captures, from the hotkey press to the end of the
 * panel, against a recorded desktop instead of a real one. Each test sets fields of the fake
 * desktop, presses the hotkey, plays the user through the overlay callbacks and then reads back
 * what was recorded. Time runs on two clocks: the manual scheduler moves the coordinator's own
 * waits, while a real timer in the fake lets pending requests look for their answers. A test
 * therefore has to advance the scheduler for delayed writes and the watchdog, and run the event
 * loop for answers. One capture runs at a time, so tests that press repeatedly end each capture
 * before the next press.
 */
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

#include "QtTestSupport.h"
#include "app/CaptureCoordinator.h"
#include "core/AppBus.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/UserDefaults.h"
#include "overlay/OverlayStageText.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"

using namespace corvane;
using Coordinator = CaptureCoordinator;
using Stage = OverlayViewModel::ImproveStage;
using Case = OverlayViewModel::ImproveStage::Case;
using ImproveResultOr = std::expected<ImprovementClient::ImproveOutput, ImprovementClient::Failure>;
using RefineResultOr = std::expected<ImprovementClient::RefineOutput, ImprovementClient::Failure>;

namespace {

// The answer is derived from the text, so a test can build the expected result with the same call.
// The fixed intent "writing" is looked for again when the panel is shown a second time after a
// failed write.
ImprovementResult resultFor(const QString& text) {
    ImprovementResult r;
    r.intent = QStringLiteral("writing");
    r.improvedPrompt = QStringLiteral("Improved: ") + text;
    return r;
}

// The desktop as the coordinator sees it, recorded. Requests wait until the
// test answers them.
struct FakeDesktop {
    bool session = true;
    // False while the keyring has not answered the launch load.
    bool sessionKnown = true;
    bool trusted = true;
    // Process 4242 and window 77 come back in the checks: the process in the reads and browser
    // questions, the window in the "activate:gedit:77" event.
    Coordinator::FrontApplication front{QStringLiteral("gedit"), 4242, 77};
    // Left empty, the accessibility read yields nothing at all and the capture goes on to the
    // other roads. A read that is present but has empty text is a different case, used with the
    // password and silent flags.
    std::optional<Coordinator::AccessibilityRead> axRead;
    // While true, the panel's first frame has not reached the screen yet.
    bool holdFrame = false;
    // Clipboard: what each copy chord puts there (none: the copy changes nothing).
    std::deque<std::optional<QString>> copies;
    // What a terminal has highlighted (its PRIMARY selection), by its window.
    std::map<quint64, QString> highlighted;
    // False: no key of the keyboard layout carries the chords.
    bool chordsSendable = true;
    // Only differences count here, since a read compares the counter with its value before the
    // chord. The starting value of 10 has no meaning of its own.
    quint64 changes = 10;
    // Keeps the last copied text until another copy replaces it or a test resets it; a copy that
    // changes nothing leaves the old text in place.
    std::optional<QString> pendingCopy;
    bool pendingChange = false;
    // One list for all kinds of steps, so that a test can check their order across the clipboard,
    // the keys and the panel.
    QStringList events;
    // What was put back, with the delay in seconds that the coordinator asked for. The fake
    // records the request at once and does not wait for the delay.
    std::vector<std::pair<QString, double>> restores;
    std::optional<std::pair<QString, QString>> tip;
    // Owned here from the moment the overlay is shown. Showing another overlay or hiding this one
    // destroys the model, so a reference taken from it is good only until then.
    std::unique_ptr<OverlayViewModel> model;
    Coordinator::OverlayCallbacks callbacks;
    int mainWindowShown = 0;
    std::vector<ImprovementClient::ImproveInput> improves;
    std::vector<ImprovementClient::RefineInput> refines;
    // Answers are taken in the order they were queued, one for each request. While the queue is
    // empty a request stays pending, which is how tests hold the panel in its loading stage.
    std::deque<ImproveResultOr> improveAnswers;
    std::deque<RefineResultOr> refineAnswers;
    // The second part is the accessibility target of the capture. A null target means that the
    // selection did not come from an accessibility element.
    std::vector<std::pair<QString, std::shared_ptr<void>>> writes;
    Coordinator::ReplaceOutcome outcome = Coordinator::ReplaceOutcome::viaAccessibility;
    int beeps = 0;
    std::optional<QString> memories = QStringLiteral("Always answer in British English");
    std::optional<QString> browserURL;
    std::vector<std::optional<qint64>> browserAskedOf;
    std::vector<std::optional<qint64>> readOf;  // the process of each accessibility read
    // Requests look again on each beat. Those still waiting when a test ends
    // go with the beat: their frames are unwound, not left behind.
    std::unique_ptr<QTimer> beat = [] {
        auto timer = std::make_unique<QTimer>();
        // The beat runs in real time and is independent of the manual scheduler. A pending answer
        // can thus arrive without using up any of the watchdog's time.
        timer->start(2);
        return timer;
    }();

    // The callbacks read the fields when they are called, so a test may change the desktop after
    // the coordinator is built. They hold a plain pointer to this object, which must stay where it
    // is and outlive the coordinator. The environment is returned by value, and some tests replace
    // or add single entries before handing it over.
    Coordinator::Environment environment() {
        Coordinator::Environment env;
        env.hasSession = [this] { return session; };
        env.isSessionKnown = [this] { return sessionKnown; };
        env.waitForSessionKnown = [this]() -> QCoro::Task<> {
            while (!sessionKnown) co_await untilSignal(beat.get(), &QTimer::timeout);
        };
        env.isAccessibilityTrusted = [this] { return trusted; };
        env.showMainWindow = [this] { ++mainWindowShown; };
        env.orderOutMainWindow = [this] { events << QStringLiteral("orderOut"); };
        env.frontmostApplication = [this] { return front; };
        // An empty optional compares unequal to the name, so an application without an id counts
        // as somebody else's.
        env.isOwnApp = [](const std::optional<QString>& id) { return id == QStringLiteral("quillory"); };
        env.isTerminal = [](const QString& id) { return id == QStringLiteral("xterm"); };
        // The terminal is in both this list and the one above, the editor only in this one. That
        // difference decides the ending when nothing is highlighted: the terminal gets a tip, the
        // editor the no-selection panel.
        env.hasOwnCopyKey = [](const QString& id) { return id == QStringLiteral("xterm") || id == QStringLiteral("Emacs"); };
        env.isComposeApp = [](const QString& id) { return id == QStringLiteral("thunderbird"); };
        // The process asked about is recorded before the answer is given, so a read that finds
        // nothing is counted too.
        env.captureAccessibilitySelection = [this](const CaptureCoordinator::FrontApplication& of) {
            readOf.push_back(of.pid);
            return axRead;
        };
        env.windowTitleContext = [](const std::optional<QString>& id) -> std::optional<QString> {
            return id ? std::optional<QString>(QStringLiteral("title of ") + *id) : std::nullopt;
        };
        env.browserTabURL = [this](const QString&, std::optional<qint64> pid) {
            browserAskedOf.push_back(pid);
            return browserURL;
        };
        env.memoriesPreview = [this] { return memories; };
        // The snapshot is passed around as an untyped pointer. Here it holds a QString, and the
        // restore below must cast it back to exactly that type.
        env.takeSnapshot = [this]() -> QCoro::Task<std::shared_ptr<void>> {
            events << QStringLiteral("snapshot");
            co_return std::shared_ptr<void>(std::make_shared<QString>(QStringLiteral("saved clipboard")));
        };
        env.restoreSnapshot = [this](std::shared_ptr<void> s, double delay) {
            restores.emplace_back(*std::static_pointer_cast<QString>(s), delay);
        };
        env.changeCount = [this] { return changes; };
        env.waitForKeysReleased = [this]() -> QCoro::Task<> {
            events << QStringLiteral("keysUp");
            co_return;
        };
        // Applies the effect of the chord at once. A chord that cannot be sent returns false
        // before anything is logged, so it leaves no event. Only a copy takes an entry from the
        // queue; select-all returns earlier and leaves the queue for the copy after it.
        env.postCommandChord = [this](Coordinator::Chord chord, std::optional<QString>) -> QCoro::Task<bool> {
            if (!chordsSendable) co_return false;
            events << (chord == Coordinator::Chord::copy ? QStringLiteral("copy") : QStringLiteral("selectAll"));
            if (chord != Coordinator::Chord::copy) co_return true;
            // An empty queue acts like an empty entry: the copy is sent but nothing reaches the
            // clipboard.
            std::optional<QString> next = copies.empty() ? std::nullopt : copies.front();
            if (!copies.empty()) copies.pop_front();
            if (next) {
                // The counter moves for an image as well, only without text. With 10 before the
                // chord, copied words give 11 and the words, an image gives 11 and no text, and a
                // copy without effect stays at 10. The coordinator can so tell "nothing copied"
                // from "copied, but not text".
                ++changes;
                pendingCopy = *next == QStringLiteral("<image>") ? std::nullopt : next;
            }
            co_return true;
        };
        // There is nothing to wait for, because the chord has already done its work. The text is
        // handed out even when the counter did not move, so the changed flag is what says whether
        // it belongs to this copy.
        env.waitForPasteboardText = [this](quint64 before) -> QCoro::Task<Coordinator::PasteboardRead> {
            co_return Coordinator::PasteboardRead{pendingCopy, changes != before};
        };
        // Looked up by window and not by process, so text highlighted in another window is not
        // taken for this one's.
        env.highlightedSelection = [this](Coordinator::FrontApplication t) -> QCoro::Task<std::optional<QString>> {
            events << QStringLiteral("primary");
            auto it = highlighted.find(t.window);
            co_return it == highlighted.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        // Takes ownership of the raw model pointer, which also destroys a model still shown. The
        // callbacks replace those of the panel before, so tests must call them through this field
        // to reach the current panel.
        env.showOverlay = [this](OverlayViewModel* m, Coordinator::OverlayCallbacks cb) {
            model.reset(m);
            callbacks = std::move(cb);
            events << QStringLiteral("overlay");
        };
        // Only the model goes. The callbacks stay stored, and a test sees a closed panel as a null
        // model.
        env.hideOverlay = [this] {
            events << QStringLiteral("hide");
            model.reset();
        };
        env.waitForOverlayFrame = [this]() -> QCoro::Task<> {
            while (holdFrame) co_await untilSignal(beat.get(), &QTimer::timeout);
        };
        // Besides recording the tip, this passes it through the real tip window, so each tip
        // raised in these tests is also checked for fitting.
        env.showTip = [this](const QString& icon, const QString& message) {
            tip = std::make_pair(icon, message);
            // Every tip reads whole in the app's pill, not cut short.
            TipWindowController shown;
            shown.showTip(icon, message);
            EXPECT_EQ(shown.pill()->shownMessage(), message);
        };
        // The write is recorded whatever the outcome. The outcome is what the test chose
        // beforehand, so a recorded write does not mean that the text arrived.
        env.replaceText = [this](QString text, std::shared_ptr<void> target,
                                 std::optional<QString>) -> QCoro::Task<Coordinator::ReplaceOutcome> {
            writes.emplace_back(text, target);
            co_return outcome;
        };
        env.activateSource = [this](const Coordinator::FrontApplication& s) {
            events << QStringLiteral("activate:%1:%2").arg(s.appId.value_or(QString())).arg(s.window);
        };
        env.handFocusBack = [](const Coordinator::FrontApplication&) {};
        env.beep = [this] { ++beeps; };
        // The request is recorded before it waits, which lets a test look at it while it is in
        // flight. The fake does not watch the cancel token: an abandoned request keeps waiting and
        // still takes the next answer, as the watchdog test needs.
        env.improve = [this](ImprovementClient::ImproveInput in) -> QCoro::Task<ImproveResultOr> {
            improves.push_back(in);
            while (improveAnswers.empty()) co_await untilSignal(beat.get(), &QTimer::timeout);
            auto answer = improveAnswers.front();
            improveAnswers.pop_front();
            co_return answer;
        };
        env.refine = [this](ImprovementClient::RefineInput in) -> QCoro::Task<RefineResultOr> {
            refines.push_back(in);
            while (refineAnswers.empty()) co_await untilSignal(beat.get(), &QTimer::timeout);
            auto answer = refineAnswers.front();
            refineAnswers.pop_front();
            co_return answer;
        };
        return env;
    }

    // A read as accessibility gives it for the default application in front. The target wraps the
    // number 7 so that a test can recognise the same object when it comes back with the write.
    Coordinator::AccessibilityRead selection(const QString& text) {
        Coordinator::AccessibilityRead r;
        r.text = text;
        r.sourceBundleId = QStringLiteral("gedit");
        r.sourceName = QStringLiteral("selection");
        r.pid = 4242;
        r.target = std::make_shared<int>(7);
        return r;
    }
};

class CaptureCoordinatorTest : public ::testing::Test {
protected:
    // The setting lives in a store shared by the whole process, and some tests switch it on.
    // Removing it here starts each test from the default.
    void SetUp() override { UserDefaults::standard().remove(QStringLiteral("Corvane.smartContextEnabled")); }

    // Returns only after the capture's short waits have passed. By then the panel or tip is
    // normally up, while a request without a queued answer is still pending.
    void press(std::optional<Coordinator::TransformInfo> transform = std::nullopt) {
        coordinator.handleHotkey(std::move(transform));
        settle();
    }
    // Lets queued tasks run and moves the clock through the capture's short waits.
    void settle() {
        // Event loop and clock take turns, because a task must first run up to its wait before
        // advancing the clock can end that wait. Five rounds of 0.2 s move the manual clock by 1.0
        // s in all, which counts towards the watchdog. The condition that is never true simply
        // keeps the event loop running for the given time.
        for (int i = 0; i < 5; ++i) {
            test::waitUntil([] { return false; }, 5);
            clock.scheduler.advance(0.2);
        }
        // The last advance may have released a task; this round lets it run before the caller
        // checks anything.
        test::waitUntil([] { return false; }, 5);
    }
    // Waits by running the event loop and leaves the manual clock alone, so waiting here cannot
    // set off the watchdog. The model is tested first because the panel may be closed or not yet
    // shown.
    bool stageIs(Case c) {
        return test::waitUntil([&] { return desktop.model && desktop.model->improveStage().is(c); }, 2000);
    }
    // May be called before or after the request is made; the answer stays queued until a waiting
    // request takes it.
    void answer(ImproveResultOr a) {
        desktop.improveAnswers.push_back(std::move(a));
    }

    // The order of these three members matters. The manual scheduler comes first so that it exists
    // before the coordinator is built. Members are destroyed in reverse, so the coordinator goes
    // before the desktop its callbacks point into.
    ScopedManualScheduler clock;
    FakeDesktop desktop;
    Coordinator coordinator{desktop.environment()};
};

TEST_F(CaptureCoordinatorTest, WithoutSessionOnlyTheMainWindowOpens) {
    desktop.session = false;
    // Created before the press, so that it is already listening when the message is logged.
    LogCapture logs;
    press();
    EXPECT_EQ(desktop.mainWindowShown, 1);
    EXPECT_FALSE(desktop.model);
    EXPECT_FALSE(coordinator.inFlight());
    EXPECT_TRUE(logs.contains(QStringLiteral("Not signed in; opening main window for sign-in")));
}

TEST_F(CaptureCoordinatorTest, APressWhileTheKeyringAnswersIsHeldUntilTheSessionIsKnown) {
    struct Case {
        const char* name;
        bool signedIn;
    };
    for (const Case& c : {Case{"signed in", true}, Case{"signed out", false}}) {
        SCOPED_TRACE(c.name);
        // Each row gets a desktop and a coordinator of its own, so a press held in one row cannot
        // show up in the next. The coordinator is declared second and so is destroyed first.
        FakeDesktop desk;
        Coordinator coord{desk.environment()};
        desk.sessionKnown = false;
        desk.session = false;  // what an unanswered keyring looks like
        desk.axRead = desk.selection(QStringLiteral("draft"));
        coord.handleHotkey(std::nullopt);
        settle();
        EXPECT_EQ(desk.mainWindowShown, 0) << "not loaded yet is not signed out";
        EXPECT_FALSE(desk.model);
        EXPECT_TRUE(coord.inFlight()) << "further presses stay out";
        // This press must be dropped and not queued behind the held one. The check for a single
        // request further down would find two otherwise.
        coord.handleHotkey(std::nullopt);

        // Both fields change before the event loop runs again, so the held press sees the answer
        // and the session state together.
        desk.session = c.signedIn;
        desk.sessionKnown = true;
        if (c.signedIn) {
            ASSERT_TRUE(test::waitUntil([&] { return !desk.improves.empty(); }));
            EXPECT_EQ(desk.improves.size(), 1u) << "the held press runs once";
            EXPECT_EQ(desk.improves.front().text, QStringLiteral("draft"));
            EXPECT_EQ(desk.mainWindowShown, 0);
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return desk.mainWindowShown > 0; }));
            // Another full round after the window has opened, so that a second opening coming late
            // would be counted too.
            settle();
            EXPECT_EQ(desk.mainWindowShown, 1);
            EXPECT_FALSE(coord.inFlight());
        }
    }
}

TEST_F(CaptureCoordinatorTest, WithoutTrustThePermissionOverlayShowsAndOnlyCancelActs) {
    desktop.trusted = false;
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::accessibilityDenied()));
    // This panel does not hold the capture slot, unlike the no-selection panel, which keeps the
    // coordinator in flight until it is dismissed.
    EXPECT_FALSE(coordinator.inFlight());
    // There is no result to write and nothing captured to send again, so both callbacks must leave
    // the desktop untouched.
    desktop.callbacks.onAccept(QStringLiteral("x"));
    desktop.callbacks.onRetry();
    EXPECT_TRUE(desktop.writes.empty());
    desktop.callbacks.onCancel();
    EXPECT_FALSE(desktop.model);
}

TEST_F(CaptureCoordinatorTest, AccessibilityRoadImprovesAndAcceptWritesBackWithoutClipboard) {
    desktop.axRead = desktop.selection(QStringLiteral("  make this better \n"));
    // The coordinator is the context object, so the connection ends with it. The bus is a single
    // shared instance that lives on after this test and would otherwise keep calling into a
    // destroyed fixture.
    QObject::connect(&AppBus::instance(), &AppBus::rewriteCompleted, &coordinator, [this] {
        desktop.events << QStringLiteral("rewriteCompleted");
    });
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_TRUE(coordinator.inFlight());
    // Read from the application found in front, not asked for again.
    EXPECT_EQ(desktop.readOf, std::vector<std::optional<qint64>>{desktop.front.pid});
    // The surrounding blanks are kept in both the panel and the request. Trimming serves only to
    // decide whether there is any text.
    EXPECT_EQ(desktop.model->input(), QStringLiteral("  make this better \n"));
    EXPECT_EQ(desktop.model->improveStage(), Stage::loading(OverlayViewModel::LoadingKind::improving));
    ASSERT_EQ(desktop.improves.size(), 1u);
    const auto& in = desktop.improves[0];
    EXPECT_EQ(in.text, QStringLiteral("  make this better \n"));
    EXPECT_EQ(in.sourceBundleId, QStringLiteral("gedit"));
    EXPECT_EQ(in.windowTitle, QStringLiteral("title of gedit"));
    // The browser address is left out because smart context is off by default. The memories below
    // take the place of custom instructions, as no transform was chosen.
    EXPECT_FALSE(in.sourceURL.has_value());
    EXPECT_EQ(in.customInstructions, desktop.memories);
    EXPECT_FALSE(in.transformInstruction.has_value());
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot")));

    // A second press while this one runs is ignored.
    LogCapture logs;
    press();
    EXPECT_EQ(desktop.improves.size(), 1u);
    EXPECT_EQ(logs.count(Log::Level::Debug, QStringLiteral("Capture already in flight; ignoring re-entry")), 1);

    // The flag in the answer has to reach the ready stage unchanged, which is why it is true here
    // and false in most other tests.
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("make this better")), true});
    ASSERT_TRUE(stageIs(Case::ready));
    EXPECT_EQ(desktop.model->improveStage(), Stage::ready(resultFor(QStringLiteral("make this better")), true));
    EXPECT_TRUE(desktop.events.contains(QStringLiteral("rewriteCompleted")));

    desktop.callbacks.onAccept(QStringLiteral("Improved text"));
    // The slot is free as soon as Accept returns, although the write is still to come. The source
    // is brought to the front first, and the text follows 0.08 s later on the manual clock.
    EXPECT_FALSE(coordinator.inFlight());
    EXPECT_TRUE(desktop.events.contains(QStringLiteral("activate:gedit:77")));
    EXPECT_TRUE(desktop.writes.empty());  // written 0.08 s later
    clock.scheduler.advance(0.08);
    test::waitUntil([&] { return !desktop.writes.empty(); }, 1000);
    ASSERT_EQ(desktop.writes.size(), 1u);
    EXPECT_EQ(desktop.writes[0].first, QStringLiteral("Improved text"));
    // The same target that was read must come back with the write, which the number 7 shows.
    EXPECT_EQ(*std::static_pointer_cast<int>(desktop.writes[0].second), 7);
    // No clipboard was borrowed on this road, so there is nothing to put back.
    EXPECT_TRUE(desktop.restores.empty());
    EXPECT_EQ(desktop.beeps, 0);
}

TEST_F(CaptureCoordinatorTest, ClipboardRoadKeepsTheSnapshotUntilAcceptOrCancel) {
    // Both passes use the same desktop and coordinator, so the records are cleared at the start
    // and each pass has to leave the coordinator free.
    for (bool acceptIt : {true, false}) {
        SCOPED_TRACE(acceptIt);
        desktop.copies = {QStringLiteral("copied words")};
        desktop.restores.clear();
        desktop.writes.clear();
        desktop.events.clear();
        // The failing outcome matters only in the accepting pass; the cancelling pass does not get
        // as far as a write.
        desktop.outcome = Coordinator::ReplaceOutcome::failed;
        press();
        ASSERT_TRUE(desktop.model);
        // Keys released before the first synthetic key; a plain copy sufficed.
        EXPECT_EQ(desktop.events.mid(0, 4), (QStringList{"snapshot", "keysUp", "copy", "overlay"}));
        // Requests pile up over the two passes, so the latest one is the one to look at.
        EXPECT_EQ(desktop.improves.back().text, QStringLiteral("copied words"));
        EXPECT_TRUE(desktop.improves.back().attachments.isEmpty());
        answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("copied words")), false});
        ASSERT_TRUE(stageIs(Case::ready));
        if (acceptIt) {
            desktop.callbacks.onAccept(QStringLiteral("better words"));
            clock.scheduler.advance(0.08);
            test::waitUntil([&] { return !desktop.restores.empty(); }, 1000);
            EXPECT_EQ(desktop.writes.size(), 1u);
            EXPECT_EQ(desktop.beeps, 1);  // the write failed
            // The rewrite comes back to be copied; accepting it closes the panel.
            ASSERT_TRUE(stageIs(Case::ready));
            EXPECT_TRUE(desktop.model->notice().has_value());
            // The first Accept tried to write and failed. This one only closes the panel, so the
            // number of writes stays at one.
            desktop.callbacks.onAccept(QStringLiteral("better words"));
            EXPECT_FALSE(desktop.model);
            EXPECT_EQ(desktop.writes.size(), 1u);
        } else {
            desktop.callbacks.onCancel();
            EXPECT_TRUE(desktop.writes.empty());
        }
        // One restore for the whole capture, even though Accept was called twice. The delay
        // depends on the ending: 0.35 s after an attempted write, 0.2 s after Cancel.
        ASSERT_EQ(desktop.restores.size(), 1u);
        EXPECT_EQ(desktop.restores[0], std::make_pair(QStringLiteral("saved clipboard"), acceptIt ? 0.35 : 0.2));
        EXPECT_FALSE(coordinator.inFlight());
        desktop.beeps = 0;
    }
}

// The app ends in the middle of a capture: the clipboard it borrowed goes
// back at once, with the panel still waiting, with a result on it, or with
// the write after Accept not yet done.
TEST_F(CaptureCoordinatorTest, QuittingPutsTheBorrowedClipboardBackFromEveryState) {
    enum class State { loading, result, justAccepted };
    for (State state : {State::loading, State::result, State::justAccepted}) {
        SCOPED_TRACE(int(state));
        FakeDesktop desk;
        int settled = 0;
        // The fake leaves this hook empty, so it is added before the coordinator is built. The
        // counter it changes is declared earlier and so outlives the coordinator.
        Coordinator quitting{[&] {
            auto env = desk.environment();
            env.settleRestores = [&] { ++settled; };
            return env;
        }()};
        desk.copies = {QStringLiteral("copied words")};
        quitting.handleHotkey(std::nullopt);
        settle();
        ASSERT_TRUE(desk.model);
        if (state != State::loading) {
            desk.improveAnswers.push_back(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("copied words")), false});
            ASSERT_TRUE(test::waitUntil([&] { return desk.model && desk.model->improveStage().is(Case::ready); }));
        }
        // The clock is not advanced after Accept, so the 0.08 s wait is still running and the
        // write has not begun when the app quits.
        if (state == State::justAccepted) desk.callbacks.onAccept(QStringLiteral("better words"));
        EXPECT_TRUE(desk.restores.empty());

        quitting.applicationWillTerminate();
        ASSERT_EQ(desk.restores.size(), 1u);
        // A delay of zero, where a normal ending asks for 0.2 or 0.35 s: once the app is gone, no
        // timer would be left to do the restore.
        EXPECT_EQ(desk.restores[0], std::make_pair(QStringLiteral("saved clipboard"), 0.0));
        EXPECT_EQ(settled, 1) << "the restore is written before the app goes";
        EXPECT_FALSE(quitting.inFlight());
    }
}

TEST_F(CaptureCoordinatorTest, NothingToCaptureEndsInTipOrNoSelectionOverlay) {
    // The trailing underscore keeps this type apart from the stage alias of the same name.
    struct Case_ {
        const char* name;
        QString app;
        std::deque<std::optional<QString>> copies;
        QStringList chords;
        bool tip;
    };
    // The queue entries follow the copies in order. In the select-all row the first copy leaves
    // the counter alone, so the coordinator selects everything and copies again, which uses the
    // second entry. An image or white space does move the counter, so the capture stops after one
    // copy and does not select the user's whole document for nothing.
    const Case_ cases[] = {
        {"terminal without selection", QStringLiteral("xterm"), {std::nullopt}, {}, true},
        {"Emacs without a region: no chord, it would eat the next key", QStringLiteral("Emacs"), {std::nullopt}, {}, false},
        {"other app, select-all finds nothing", QStringLiteral("gedit"), {std::nullopt, std::nullopt}, {"copy", "selectAll", "copy"}, false},
        {"copy gives an image", QStringLiteral("gedit"), {QStringLiteral("<image>")}, {"copy"}, false},
        {"only white space", QStringLiteral("gedit"), {QStringLiteral(" \n\t ")}, {"copy"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.front.appId = c.app;
        desktop.copies = c.copies;
        // The fake keeps the last copied text, so a row whose copy changes nothing could otherwise
        // be handed text from an earlier row.
        desktop.pendingCopy.reset();
        desktop.events.clear();
        desktop.restores.clear();
        desktop.tip.reset();
        desktop.model.reset();
        press();
        QStringList chords;
        for (const QString& e : desktop.events)
            if (e == QLatin1String("copy") || e == QLatin1String("selectAll")) chords << e;
        // Only the two chords are compared; the snapshot, key release and overlay events in the
        // same list are left out.
        EXPECT_EQ(chords, c.chords);
        if (c.tip) {
            ASSERT_TRUE(desktop.tip.has_value());
            EXPECT_EQ(desktop.tip->first, QStringLiteral("text.cursor"));
            EXPECT_EQ(desktop.tip->second, QStringLiteral("Highlight text in the terminal first, then try again"));
            EXPECT_FALSE(desktop.model);
            EXPECT_FALSE(coordinator.inFlight());
        } else {
            ASSERT_TRUE(desktop.model);
            EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::noTextSelected()));
            EXPECT_TRUE(coordinator.inFlight());  // until the overlay is dismissed
            desktop.callbacks.onCancel();
            EXPECT_FALSE(coordinator.inFlight());
        }
        EXPECT_TRUE(desktop.improves.empty());
        if (c.tip) {
            // Nothing was copied in a terminal, so there is nothing to restore.
            EXPECT_TRUE(desktop.restores.empty());
            EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot")));
            continue;
        }
        // The editor row ends in the panel like the rows after it, but without a chord there was
        // no snapshot and so no restore to check.
        if (c.chords.isEmpty()) {
            EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot"))) << "the clipboard is not touched";
            continue;
        }
        // White space is kept as the capture's snapshot and restored on cancel.
        ASSERT_EQ(desktop.restores.size(), 1u);
        EXPECT_EQ(desktop.restores[0].second, 0.2);
    }
}

TEST_F(CaptureCoordinatorTest, TerminalsAreReadFromWhatIsHighlightedWithoutAnyChord) {
    desktop.front = {QStringLiteral("xterm"), 999, 31};
    // Two windows have highlighted text. Only the one for window 31, which is in front, may be
    // used.
    desktop.highlighted[32] = QStringLiteral("another window's text");
    desktop.highlighted[31] = QStringLiteral("git push --force");
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->input(), QStringLiteral("git push --force"));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("copy")));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("selectAll")));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot"))) << "the clipboard is not touched";
    EXPECT_EQ(coordinator.sourceBundleId(), QStringLiteral("xterm"));
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("git push --force")), false});
    ASSERT_TRUE(stageIs(Case::ready));
    desktop.callbacks.onAccept(QStringLiteral("git push"));
    // Settling moves the clock by 1.0 s, well past the 0.08 s before the write.
    settle();
    ASSERT_EQ(desktop.writes.size(), 1u);
    EXPECT_EQ(desktop.writes[0].first, QStringLiteral("git push"));
    EXPECT_FALSE(desktop.writes[0].second) << "written back by the paste road";
    EXPECT_TRUE(desktop.restores.empty());
}

// An application with its own copy key that is not a terminal takes the same road through the
// highlighted text.
TEST_F(CaptureCoordinatorTest, EmacsIsReadFromItsRegionWithoutAnyChord) {
    desktop.front = {QStringLiteral("Emacs"), 999, 41};
    desktop.highlighted[41] = QStringLiteral("make this better");
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->input(), QStringLiteral("make this better"));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("copy")));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("selectAll")));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot")));
    EXPECT_FALSE(desktop.tip) << "Emacs is not told to highlight text in a terminal";
}

TEST_F(CaptureCoordinatorTest, ACopyChordThatCannotBeSentIsToldAsSuch) {
    desktop.chordsSendable = false;
    // The two applications start with different chords, copy for the first and select-all for the
    // second. A failure of either one must give the same tip.
    for (const QString& app : {QStringLiteral("gedit"), QStringLiteral("thunderbird")}) {
        SCOPED_TRACE(app.toStdString());
        desktop.front.appId = app;
        desktop.tip.reset();
        desktop.restores.clear();
        desktop.model.reset();
        press();
        ASSERT_TRUE(desktop.tip.has_value());
        EXPECT_EQ(desktop.tip->first, QStringLiteral("keyboard"));
        EXPECT_EQ(desktop.tip->second, QStringLiteral("Quillory could not press Ctrl+C with this keyboard layout"));
        EXPECT_FALSE(desktop.model) << "not shown as \"nothing selected\"";
        // The snapshot is taken before the first chord is tried, so it has to be given back even
        // though no key was sent.
        EXPECT_EQ(desktop.restores.size(), 1u);
        EXPECT_FALSE(coordinator.inFlight());
        EXPECT_TRUE(desktop.improves.empty());
    }
}

TEST_F(CaptureCoordinatorTest, ComposeAppsCopyWithSelectAllFirst) {
    desktop.front.appId = QStringLiteral("thunderbird");
    desktop.copies = {QStringLiteral("whole draft")};
    press();
    // Select-all does not use up an entry of the copy queue, so the single queued draft is still
    // there for the copy.
    EXPECT_EQ(desktop.events.mid(0, 5), (QStringList{"snapshot", "keysUp", "selectAll", "copy", "overlay"}));
}

TEST_F(CaptureCoordinatorTest, ErrorsMapOntoStages) {
    struct Row {
        const char* name;
        ImprovementClient::Failure failure;
        std::optional<Stage> stage;  // none: unchanged
    };
    // A transport failure has no status of its own and is shown as server error -1. Its message
    // does not appear in the expected stage.
    TransportError offline;
    offline.message = QStringLiteral("Host unreachable");
    // A cancelled transport is not an error to show, so the panel must stay in its loading stage.
    TransportError cancelled;
    cancelled.kind = TransportError::Kind::Cancelled;
    const Row rows[] = {
        {"rate limited", ImprovementError::rateLimited(QStringLiteral("rate_limited"), QStringLiteral("Slow down"), 30.0),
         Stage::rateLimited(QStringLiteral("Slow down"), 30.0)},
        {"server 500", ImprovementError::server(500), Stage::failed(ImprovementError::server(500))},
        {"not signed in", ImprovementError::notSignedIn(), Stage::failed(ImprovementError::notSignedIn())},
        {"transport", offline, Stage::failed(ImprovementError::server(-1))},
        {"cancelled", cancelled, std::nullopt},
    };
    desktop.axRead = desktop.selection(QStringLiteral("text"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        press();
        ASSERT_TRUE(desktop.model);
        // Made anew for each row, so a line logged for the row before cannot end the wait below
        // too early.
        LogCapture logs;
        answer(std::unexpected(r.failure));
        const Stage expected = r.stage.value_or(Stage::loading(OverlayViewModel::LoadingKind::improving));
        // For the cancelled row the expected stage is the one already on the panel, so waiting for
        // the stage alone would end before the answer was handled. The log line marks that it was.
        test::waitUntil([&] { return logs.contains(QStringLiteral("improve ")); }, 2000);
        test::waitUntil([&] { return desktop.model->improveStage() == expected; }, 2000);
        EXPECT_EQ(desktop.model->improveStage(), expected)
            << desktop.model->improveStage().caseName().toStdString() << " improves=" << desktop.improves.size()
            << " answers=" << desktop.improveAnswers.size() << " log=" << logs.allText().toStdString();
        // Ends this capture, so that the press for the next row is not ignored as a re-entry.
        desktop.callbacks.onCancel();
    }
}

TEST_F(CaptureCoordinatorTest, WatchdogFailsAHangingRequestAndIgnoresItsLateAnswer) {
    desktop.axRead = desktop.selection(QStringLiteral("text"));
    LogCapture logs;
    press();
    ASSERT_TRUE(desktop.model);
    // Settling after the press has used 1.0 s, so this brings the total to about 31 s with the
    // panel still loading. The next 2.0 s bring it to 33 s, and the watchdog must have fired by
    // then.
    clock.scheduler.advance(30.0);  // about 31 s after the watchdog started
    EXPECT_TRUE(desktop.model->improveStage().is(Case::loading));
    clock.scheduler.advance(2.0);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::timeout()));
    EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("loading watchdog fired")), 1);

    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("text")), false});
    // An empty queue shows that the first request, still waiting in the fake, has taken the late
    // answer. The short run after it gives the coordinator time to act on the answer, so the
    // unchanged stage means that it was ignored.
    test::waitUntil([&] { return desktop.improveAnswers.empty(); }, 1000);
    test::waitUntil([] { return false; }, 20);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::timeout()));

    // Retry sends the same untrimmed text again and can succeed.
    desktop.callbacks.onRetry();
    EXPECT_TRUE(desktop.model->improveStage().is(Case::loading));
    test::waitUntil([&] { return desktop.improves.size() == 2; }, 1000);
    EXPECT_EQ(desktop.improves[1].text, QStringLiteral("text"));
    // The first request has already finished with the late answer, so this one can only go to the
    // retry.
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("text")), false});
    EXPECT_TRUE(stageIs(Case::ready));
}

TEST_F(CaptureCoordinatorTest, RefineSendsTheTrimmedInstructionAndTheEditedResult) {
    desktop.axRead = desktop.selection(QStringLiteral("draft"));
    press();
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("draft")), false});
    ASSERT_TRUE(stageIs(Case::ready));
    // The reference holds through the whole refinement, because the panel changes stage on the
    // same model and no new overlay is shown.
    OverlayViewModel& m = *desktop.model;
    // Left in place to show that opening the refinement clears an instruction typed earlier.
    m.setImproveInstruction(QStringLiteral("stale"));

    desktop.callbacks.onImproveSubmit();  // not refining yet: nothing
    desktop.callbacks.onImproveRequest();
    EXPECT_TRUE(m.improveStage().is(Case::refining));
    // The last result is kept while refining, so the panel still has it when the stage itself no
    // longer carries it.
    ASSERT_TRUE(m.lastReady().has_value());
    EXPECT_EQ(m.lastReady()->result, resultFor(QStringLiteral("draft")));
    EXPECT_EQ(m.improveInstruction(), QString());

    // Blank after trimming, so nothing is sent and the panel stays open for another try.
    m.setImproveInstruction(QStringLiteral("   \n"));
    desktop.callbacks.onImproveSubmit();
    test::waitUntil([] { return false; }, 20);
    EXPECT_TRUE(desktop.refines.empty());
    EXPECT_TRUE(m.improveStage().is(Case::refining));

    // The user's edit, not the text the service returned, is what gets refined. The original stays
    // the captured selection.
    m.setEditedImprovedPrompt(QStringLiteral("my edited result"));
    m.setImproveInstruction(QStringLiteral("  shorter please \n"));
    desktop.callbacks.onImproveSubmit();
    test::waitUntil([&] { return !desktop.refines.empty(); }, 1000);
    ASSERT_EQ(desktop.refines.size(), 1u);
    // No answer is queued yet, so the request stays pending and the loading stage can be seen.
    EXPECT_EQ(m.improveStage(), Stage::loading(OverlayViewModel::LoadingKind::submittingRefine));
    EXPECT_EQ(desktop.refines[0].original, QStringLiteral("draft"));
    EXPECT_EQ(desktop.refines[0].improved, QStringLiteral("my edited result"));
    EXPECT_EQ(desktop.refines[0].instructions, QStringLiteral("shorter please"));
    EXPECT_TRUE(desktop.refines[0].answers.isEmpty());

    desktop.refineAnswers.push_back(ImprovementClient::RefineOutput{QStringLiteral("short"), std::nullopt});
    ASSERT_TRUE(stageIs(Case::refined));
    EXPECT_EQ(m.improveStage(), Stage::refined(QStringLiteral("short"), std::nullopt));
}

TEST_F(CaptureCoordinatorTest, TransformInstructionReplacesMemoriesAndNamesTheOverlay) {
    struct Row {
        Coordinator::TransformInfo transform;
        std::optional<QString> name, transformInstruction, custom;
    };
    // Copied from the desktop so that the expected row follows whatever text the fake offers.
    const std::optional<QString> memories = desktop.memories;
    // The first transform has an empty instruction and is treated as if none were chosen: no name
    // on the panel, and the memories are sent. The second has an instruction, which is sent in
    // place of the memories and gives the panel its name.
    const Row rows[] = {
        {{QStringLiteral("builtin.prompt-engineer"), QStringLiteral("Prompt engineer"), QString()}, std::nullopt,
         std::nullopt, memories},
        {{QStringLiteral("custom.1"), QStringLiteral("Shorten"), QStringLiteral("Make it short")},
         QStringLiteral("Shorten"), QStringLiteral("Make it short"), std::nullopt},
    };
    desktop.axRead = desktop.selection(QStringLiteral("text"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.transform.id.toStdString());
        press(r.transform);
        ASSERT_TRUE(desktop.model);
        EXPECT_EQ(desktop.model->transformName(), r.name);
        EXPECT_EQ(desktop.improves.back().transformInstruction, r.transformInstruction);
        EXPECT_EQ(desktop.improves.back().customInstructions, r.custom);
        desktop.callbacks.onCancel();
    }
}

TEST_F(CaptureCoordinatorTest, BrowserAddressIsAskedOnlyWithSmartContext) {
    desktop.axRead = desktop.selection(QStringLiteral("text"));
    desktop.browserURL = QStringLiteral("https://example.com/page");
    // The address is available in both passes, so only the setting can explain why it is missing
    // from the first request.
    for (bool smart : {false, true}) {
        UserDefaults::standard().setBool(QStringLiteral("Corvane.smartContextEnabled"), smart);
        press();
        EXPECT_EQ(desktop.improves.back().sourceURL.has_value(), smart);
        desktop.callbacks.onCancel();
    }
}

TEST_F(CaptureCoordinatorTest, OwnWindowInFrontIsHiddenAndNothingBehindIsReadOrTyped) {
    // Hiding our window hands the focus to the window behind; neither a read
    // nor a copy chord may reach it.
    desktop.front = {QStringLiteral("quillory"), 999, 5};
    // Both roads would deliver text if they were tried, so a request or an extra event would give
    // away a read of the window behind.
    desktop.axRead = desktop.selection(QStringLiteral("the document behind"));
    desktop.copies = {QStringLiteral("the document behind")};
    press();
    // The whole list is compared, which also rules out a snapshot, a wait for the keys and any
    // chord.
    EXPECT_EQ(desktop.events, (QStringList{"orderOut", "overlay"}));
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::noTextSelected()));
    EXPECT_TRUE(desktop.improves.empty());
    // There is no result in the failed stage, so Accept must write nothing, and Cancel afterwards
    // must leave the coordinator free.
    desktop.callbacks.onAccept(QStringLiteral("x"));
    desktop.callbacks.onCancel();
    EXPECT_TRUE(desktop.writes.empty());
    EXPECT_TRUE(desktop.restores.empty());
    EXPECT_FALSE(coordinator.inFlight());
}

TEST_F(CaptureCoordinatorTest, RetryAsksTheCapturedBrowserProcessForItsAddress) {
    UserDefaults::standard().setBool(QStringLiteral("Corvane.smartContextEnabled"), true);
    desktop.front = {QStringLiteral("firefox-esr"), 4242, 77};
    auto read = desktop.selection(QStringLiteral("text"));
    read.sourceBundleId = QStringLiteral("firefox-esr");
    desktop.axRead = read;
    desktop.browserURL = QStringLiteral("https://example.com/page");
    press();
    answer(std::unexpected(ImprovementClient::Failure(ImprovementError::server(500))));
    ASSERT_TRUE(stageIs(Case::failed));
    // By now our own panel is in front.
    desktop.front = {QStringLiteral("quillory"), 999, 5};
    desktop.callbacks.onRetry();
    ASSERT_TRUE(test::waitUntil([&] { return desktop.improves.size() == 2; }));
    // Both questions go to process 4242, taken from the capture. Asking the window in front at the
    // time of the retry would have given 999.
    EXPECT_EQ(desktop.browserAskedOf, (std::vector<std::optional<qint64>>{4242, 4242}));
    EXPECT_EQ(desktop.improves[1].sourceURL, QStringLiteral("https://example.com/page"));
    desktop.callbacks.onCancel();
}

TEST_F(CaptureCoordinatorTest, CancelAcceptAndWatchdogAbortTheRequestInFlight) {
    desktop.axRead = desktop.selection(QStringLiteral("text"));
    for (const char* how : {"cancel", "accept", "watchdog"}) {
        SCOPED_TRACE(how);
        // Cleared so that the first entry is the request of this round.
        desktop.improves.clear();
        press();
        ASSERT_TRUE(test::waitUntil([&] { return desktop.improves.size() == 1; }));
        // A copy is enough, because it shares its state with the token the coordinator cancels.
        const CancelToken request = desktop.improves[0].cancel;
        EXPECT_FALSE(request.isCancelled());
        if (QLatin1String(how) == QLatin1String("cancel")) desktop.callbacks.onCancel();
        if (QLatin1String(how) == QLatin1String("accept")) desktop.callbacks.onAccept(QStringLiteral("x"));
        if (QLatin1String(how) == QLatin1String("watchdog")) {
            // Together with the 1.0 s spent settling this makes 34 s, past the watchdog's limit.
            clock.scheduler.advance(33.0);
            ASSERT_TRUE(stageIs(Case::failed));
        }
        EXPECT_TRUE(request.isCancelled());
        // The watchdog leaves the panel open with the capture still in flight, so it must be
        // closed before the next round. The other two endings have done that already.
        if (QLatin1String(how) == QLatin1String("watchdog")) desktop.callbacks.onCancel();
        // Lets the write that follows Accept finish here and not in the middle of the next round.
        settle();
    }
}

TEST_F(CaptureCoordinatorTest, AttachmentsLeftForLaterAreReadOnceThePanelIsDrawnAndSentAsBefore) {
    const AttachmentList found = {{QStringLiteral("image"), QStringLiteral("photo.png")},
                                  {QStringLiteral("file"), std::nullopt}};
    // The last character stands for an object embedded in the text. The word before it makes this
    // a real selection, and the character is sent along as it was read.
    auto read = desktop.selection(QStringLiteral("describe \uFFFC"));
    // The attachments are not in the read itself but behind this function, which may be slow. The
    // event shows when the coordinator calls it.
    read.readAttachments = [this, found] {
        desktop.events << QStringLiteral("walk");
        return found;
    };
    desktop.axRead = read;
    desktop.holdFrame = true;
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::loading(OverlayViewModel::LoadingKind::improving));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("walk")));
    EXPECT_TRUE(desktop.improves.empty());

    desktop.holdFrame = false;
    ASSERT_TRUE(test::waitUntil([&] { return desktop.improves.size() == 1; }));
    // The panel must be up before the walk starts, so that slow attachments do not delay what the
    // user sees.
    EXPECT_LT(desktop.events.indexOf(QStringLiteral("overlay")), desktop.events.indexOf(QStringLiteral("walk")));
    EXPECT_EQ(desktop.improves[0].text, QStringLiteral("describe \uFFFC"));
    EXPECT_EQ(desktop.improves[0].attachments, found);
    EXPECT_EQ(desktop.improves[0].windowTitle, QStringLiteral("title of gedit"));

    // A refinement carries the same attachments.
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("describe")), false});
    ASSERT_TRUE(stageIs(Case::ready));
    desktop.callbacks.onImproveRequest();
    desktop.model->setImproveInstruction(QStringLiteral("shorter"));
    desktop.callbacks.onImproveSubmit();
    ASSERT_TRUE(test::waitUntil([&] { return desktop.refines.size() == 1; }));
    EXPECT_EQ(desktop.refines[0].attachments, found);
    desktop.callbacks.onCancel();
    settle();

    // Cancelled before the frame: no walk and no request.
    desktop.events.clear();
    desktop.improves.clear();
    desktop.holdFrame = true;
    press();
    ASSERT_TRUE(desktop.model);
    desktop.callbacks.onCancel();
    // Releasing the frame after Cancel wakes the waiting capture. It has to notice that it is over
    // before it walks the attachments or sends anything.
    desktop.holdFrame = false;
    settle();
    test::waitUntil([] { return false; }, 30);
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("walk")));
    EXPECT_TRUE(desktop.improves.empty());
    EXPECT_FALSE(coordinator.inFlight());
}

TEST_F(CaptureCoordinatorTest, AttachmentsReadElsewhereSendTheRequestOnceReadWithoutWaitingForTheFrame) {
    const AttachmentList found = {{QStringLiteral("image"), QStringLiteral("photo.png")}};
    // Shared between the test and the waiting task, so that the test can report the walk as done
    // while the task is still waiting.
    auto walked = std::make_shared<bool>(false);
    auto read = desktop.selection(QStringLiteral("describe \uFFFC"));
    // Returns at once, since the walk is done elsewhere. The function set below is the one that
    // says when its result is complete.
    read.readAttachments = [found] { return found; };
    read.attachmentsRead = [walked, beat = desktop.beat.get()]() -> QCoro::Task<> {
        while (!*walked) co_await untilSignal(beat, &QTimer::timeout);
    };
    desktop.axRead = read;
    desktop.holdFrame = true;
    press();
    ASSERT_TRUE(desktop.model);
    test::waitUntil([] { return false; }, 30);
    // The attachments are still being read, so sending the text now would lose them.
    EXPECT_TRUE(desktop.improves.empty());

    // The panel's frame is still held: the request goes out on the walk alone,
    // with what the walk found.
    *walked = true;
    ASSERT_TRUE(test::waitUntil([&] { return desktop.improves.size() == 1; }));
    EXPECT_EQ(desktop.improves[0].text, QStringLiteral("describe \uFFFC"));
    EXPECT_EQ(desktop.improves[0].attachments, found);
    desktop.callbacks.onCancel();
    desktop.holdFrame = false;
    settle();

    // Cancelled before the walk was done: no request.
    *walked = false;
    desktop.improves.clear();
    press();
    ASSERT_TRUE(desktop.model);
    // The walk ends only after this, so the waiting task wakes to a capture that no longer exists
    // and must send nothing.
    desktop.callbacks.onCancel();
    *walked = true;
    settle();
    test::waitUntil([] { return false; }, 30);
    EXPECT_TRUE(desktop.improves.empty());
    EXPECT_FALSE(coordinator.inFlight());
}

TEST_F(CaptureCoordinatorTest, OnlyEmbeddedObjectsIsNoSelection) {
    // Two object characters and no words. Unlike the mixed text in the attachment tests, nothing
    // is left to improve.
    desktop.axRead = desktop.selection(QString(2, QChar(0xFFFC)));
    press();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::noTextSelected()));
    EXPECT_TRUE(desktop.improves.empty());
}

TEST_F(CaptureCoordinatorTest, ASecondReadRunsOnlyWhenTheFirstFoundNoFocusedElement) {
    int rereads = 0;
    std::optional<Coordinator::AccessibilityRead> second = desktop.selection(QStringLiteral("after the keys"));
    auto env = desktop.environment();
    // Added by hand, as the fake's environment has no second read. The counter and the read it
    // returns are captured by reference and are declared before the coordinator that uses them.
    env.rereadAccessibilitySelection = [&]() -> QCoro::Task<std::optional<Coordinator::AccessibilityRead>> {
        ++rereads;
        co_return second;
    };
    Coordinator withReread(std::move(env));
    withReread.handleHotkey();
    settle();
    // The first read found nothing, so the second ran, once, and its text was used without going
    // to the clipboard road.
    EXPECT_EQ(rereads, 1);
    ASSERT_EQ(desktop.improves.size(), 1u);
    EXPECT_EQ(desktop.improves[0].text, QStringLiteral("after the keys"));
    desktop.callbacks.onCancel();

    // Now the first read succeeds at once, and the counter must stay where it was.
    desktop.axRead = desktop.selection(QStringLiteral("at once"));
    withReread.handleHotkey();
    settle();
    EXPECT_EQ(rereads, 1);
    EXPECT_EQ(desktop.improves.back().text, QStringLiteral("at once"));
    desktop.callbacks.onCancel();
}

}  // namespace

TEST_F(CaptureCoordinatorTest, APasswordFieldGetsTheTipAndNeitherReadNorCopy) {
    // The read is present but empty, with only the flag set. An empty text alone would be a plain
    // missing selection, so the flag has to be looked at first.
    auto read = desktop.selection(QString());
    read.passwordField = true;
    desktop.axRead = read;
    LogCapture logs;
    press();
    ASSERT_TRUE(desktop.tip.has_value());
    EXPECT_EQ(desktop.tip->first, QStringLiteral("lock"));
    EXPECT_EQ(desktop.tip->second, QStringLiteral("Quillory never reads password fields"));
    EXPECT_TRUE(desktop.events.isEmpty()) << desktop.events.join(u' ').toStdString();  // no snapshot, no chord, no panel
    EXPECT_TRUE(desktop.improves.empty());
    EXPECT_FALSE(coordinator.inFlight());
    EXPECT_TRUE(logs.contains(QStringLiteral("Password field focused; nothing read")));
}

TEST_F(CaptureCoordinatorTest, AnApplicationThatDoesNotAnswerOnTheBusIsSentNoKeys) {
    auto read = desktop.selection(QString());
    // The flag stands for an application that was found but gave no reply. The capture then ends
    // in the no-selection panel instead of falling back to the chords.
    read.applicationSilent = true;
    desktop.axRead = read;
    press();
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("copy")) || desktop.events.contains(QStringLiteral("selectAll")))
        << desktop.events.join(u' ').toStdString();
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::noTextSelected()));
    EXPECT_TRUE(desktop.improves.empty());
    desktop.callbacks.onCancel();
    EXPECT_FALSE(coordinator.inFlight());
}

TEST_F(CaptureCoordinatorTest, AReadOnlyFieldKeepsTheRewriteInThePanelAndSaysWhy) {
    auto read = desktop.selection(QStringLiteral("fixed words"));
    // Known from the capture on, yet the improvement still runs, because the user can copy the
    // result from the panel.
    read.readOnly = true;
    desktop.axRead = read;
    press();
    answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("fixed words")), false});
    ASSERT_TRUE(stageIs(Case::ready));
    // Cleared so that the list holds only what Accept causes.
    desktop.events.clear();
    desktop.callbacks.onAccept(QStringLiteral("edited rewrite"));
    // Long past the 0.08 s after which a write would have happened, so the empty list of writes
    // means that none was planned.
    clock.scheduler.advance(0.5);
    settle();
    EXPECT_TRUE(desktop.writes.empty());
    EXPECT_EQ(desktop.events, QStringList{QStringLiteral("overlay")}) << "neither hidden nor the source activated";
    ASSERT_TRUE(desktop.model);
    // The accepted text, which may differ from the service's answer, is put into the result as
    // well as the edit field, so no edit is lost.
    EXPECT_EQ(desktop.model->improveStage().asReady()->result.improvedPrompt, QStringLiteral("edited rewrite"));
    EXPECT_EQ(desktop.model->editedImprovedPrompt(), QStringLiteral("edited rewrite"));
    EXPECT_EQ(desktop.model->notice(), QStringLiteral("This field can't be edited · Copy the text from here · Esc to close"));
    EXPECT_EQ(desktop.beeps, 1);
    // The panel is waiting for the user again, so the capture stays in flight until it is closed.
    EXPECT_TRUE(coordinator.inFlight());
    desktop.callbacks.onCancel();
    EXPECT_FALSE(desktop.model);
    EXPECT_FALSE(coordinator.inFlight());
}

TEST_F(CaptureCoordinatorTest, AWriteThatDidNotHappenBringsTheRewriteBackWithItsReason) {
    struct Case_ {
        Coordinator::ReplaceOutcome outcome;
        QString notice;
    };
    const Case_ cases[] = {
        {Coordinator::ReplaceOutcome::failed, QStringLiteral("The text could not be written there · Copy it from here · Esc to close")},
        {Coordinator::ReplaceOutcome::notEditable, QStringLiteral("This field can't be edited · Copy the text from here · Esc to close")},
        {Coordinator::ReplaceOutcome::passwordField, QStringLiteral("Password fields are never written · Copy the text from here · Esc to close")},
    };
    for (const Case_& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        desktop.axRead = desktop.selection(QStringLiteral("some words"));
        desktop.outcome = c.outcome;
        desktop.writes.clear();
        press();
        answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("some words")), false});
        ASSERT_TRUE(stageIs(Case::ready));
        desktop.callbacks.onAccept(QStringLiteral("better words"));
        clock.scheduler.advance(0.08);
        // Accept hides the panel, and a new one appears only once the write has failed. The model
        // can be null in between, so it is tested before its notice.
        ASSERT_TRUE(test::waitUntil([&] { return desktop.model && desktop.model->notice(); }));
        EXPECT_EQ(desktop.model->notice(), c.notice);
        EXPECT_EQ(desktop.model->improveStage().asReady()->result.improvedPrompt, QStringLiteral("better words"));
        // The write was tried here, unlike for a field already known to be read-only, where Accept
        // does not call the writer.
        EXPECT_EQ(desktop.writes.size(), 1u);
        desktop.callbacks.onCancel();
        EXPECT_FALSE(coordinator.inFlight());
    }
}

TEST_F(CaptureCoordinatorTest, TheRewriteShownAgainIsThePanelAsAcceptedAndImprovesFurther) {
    struct Row {
        const char* name;
        bool readOnly;      // refused at Accept, or by the writer
        bool refinedFirst;  // accepted from a refined answer
    };
    const QString failedNotice = QStringLiteral("The text could not be written there · Copy it from here · Esc to close");
    const QString readOnlyNotice = QStringLiteral("This field can't be edited · Copy the text from here · Esc to close");
    for (const Row& r : {Row{"write failed", false, false}, Row{"read-only field", true, false},
                         Row{"refined, then the write failed", false, true}}) {
        SCOPED_TRACE(r.name);
        auto read = desktop.selection(QStringLiteral("some words"));
        read.readOnly = r.readOnly;
        desktop.axRead = read;
        desktop.outcome = Coordinator::ReplaceOutcome::failed;
        desktop.writes.clear();
        press();
        answer(ImprovementClient::ImproveOutput{resultFor(QStringLiteral("some words")), false});
        ASSERT_TRUE(stageIs(Case::ready));
        if (r.refinedFirst) {
            desktop.callbacks.onImproveRequest();
            desktop.model->setImproveInstruction(QStringLiteral("warmer"));
            desktop.callbacks.onImproveSubmit();
            desktop.refineAnswers.push_back(ImprovementClient::RefineOutput{QStringLiteral("warm words"), std::nullopt});
            ASSERT_TRUE(stageIs(Case::refined));
        }
        // Drops the refinement made before Accept, so that the first entry below is the one asked
        // for afterwards.
        desktop.refines.clear();
        desktop.callbacks.onAccept(QStringLiteral("better words"));
        clock.scheduler.advance(0.08);
        ASSERT_TRUE(test::waitUntil([&] { return desktop.model && desktop.model->notice(); }));
        // Taken only now, because the panel shown again has a new model and the earlier one is
        // gone.
        OverlayViewModel& m = *desktop.model;
        EXPECT_EQ(m.notice(), r.readOnly ? readOnlyNotice : failedNotice);
        EXPECT_EQ(m.input(), QStringLiteral("some words"));
        EXPECT_EQ(m.editedImprovedPrompt(), QStringLiteral("better words"));
        if (r.refinedFirst) {
            // A refined answer comes back as refined, with the accepted text in place of the
            // service's.
            EXPECT_EQ(m.improveStage(), Stage::refined(QStringLiteral("better words"), std::nullopt));
            desktop.callbacks.onCancel();
            EXPECT_FALSE(coordinator.inFlight());
            continue;
        }
        // Everything but the text is kept from the first answer, so the intent can still be shown
        // and the flag is still false.
        ImprovementResult shown = resultFor(QStringLiteral("some words"));
        shown.improvedPrompt = QStringLiteral("better words");
        EXPECT_EQ(m.improveStage(), Stage::ready(shown, false));
        EXPECT_EQ(overlay_text::intentChipIntent(m.improveStage(), m.transformName()), QStringLiteral("writing"));

        // Improve asks about the text the user selected, from the rewrite as it stands.
        desktop.callbacks.onImproveRequest();
        ASSERT_TRUE(m.improveStage().is(Case::refining));
        m.setImproveInstruction(QStringLiteral("shorter"));
        desktop.callbacks.onImproveSubmit();
        ASSERT_TRUE(test::waitUntil([&] { return !desktop.refines.empty(); }));
        EXPECT_EQ(desktop.refines[0].original, QStringLiteral("some words"));
        EXPECT_EQ(desktop.refines[0].improved, QStringLiteral("better words"));
        EXPECT_EQ(desktop.refines[0].instructions, QStringLiteral("shorter"));
        desktop.refineAnswers.push_back(ImprovementClient::RefineOutput{QStringLiteral("short words"), std::nullopt});
        ASSERT_TRUE(stageIs(Case::refined));
        // The reason stays on the panel after a further refinement, because the field is no more
        // writable than before.
        EXPECT_EQ(m.notice(), r.readOnly ? readOnlyNotice : failedNotice);

        // Accept only closes it: the field would refuse the text again.
        const std::size_t writes = desktop.writes.size();
        desktop.callbacks.onAccept(QStringLiteral("short words"));
        settle();
        EXPECT_FALSE(desktop.model);
        EXPECT_EQ(desktop.writes.size(), writes);
        EXPECT_FALSE(coordinator.inFlight());
    }
}

// A native Wayland application on a desktop that lets nothing else copy from
// it: what accessibility cannot read is said, and no chord or clipboard is
// tried for nothing.
TEST_F(CaptureCoordinatorTest, WhereNoCopyRoadReachesTheUserIsToldInsteadOfNothing) {
    Coordinator::Environment env = desktop.environment();
    // In this test a window number of zero stands for an application the copy road cannot reach.
    env.copyRoadReaches = [](const Coordinator::FrontApplication& front) { return front.window != 0; };
    Coordinator wayland{std::move(env)};
    auto pressWayland = [&] {
        wayland.handleHotkey(std::nullopt);
        settle();
    };

    // Not on the accessibility bus: nothing known of it but that it is in front.
    desktop.front = {};
    pressWayland();
    ASSERT_TRUE(desktop.tip.has_value());
    EXPECT_EQ(desktop.tip->first, QStringLiteral("accessibility"));
    EXPECT_EQ(desktop.tip->second, QStringLiteral("Quillory can't read this app on this desktop"));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("copy")));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot")));
    EXPECT_FALSE(wayland.inFlight());

    // On the bus, with nothing selected: the usual no-selection panel.
    desktop.tip.reset();
    desktop.front.appId = QStringLiteral("gnome-text-editor");
    // The application is now known, but its window is still zero. Having no selection is then the
    // likelier reason, so the panel is shown, still without touching the clipboard.
    desktop.front.pid = 4242;
    pressWayland();
    EXPECT_FALSE(desktop.tip.has_value());
    ASSERT_TRUE(desktop.model);
    EXPECT_EQ(desktop.model->improveStage(), Stage::failed(ImprovementError::noTextSelected()));
    EXPECT_FALSE(desktop.events.contains(QStringLiteral("snapshot")));
    desktop.callbacks.onCancel();

    // An XWayland application takes the copy chord as on X11.
    desktop.model.reset();
    desktop.front.appId = QStringLiteral("gedit");
    // A window number other than zero makes the copy road reachable again. The earlier steps sent
    // no copy, so the event found below must come from this press.
    desktop.front.window = 77;
    desktop.copies = {QStringLiteral("copied text")};
    pressWayland();
    EXPECT_TRUE(desktop.events.contains(QStringLiteral("copy")));
}
