// Telling a person's presses of the desktop's shortcut from the repeats of a
// held key, as the presses reach the app: Plasma signals presses and repeats
// and the key going up; GNOME runs the forwarder for presses and repeats
// alike and reports no release.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <vector>

#include "QtTestSupport.h"
#include "capture/DesktopHotkey.h"
#include "platform/SyntheticKeys.h"

using namespace corvane;

namespace {

struct Event {
    enum Kind { press, release } kind;
    qint64 at;
};

// A key held from `from` to `to`: its press, the desktop's repeats after
// `delay` every `interval` ms, and its release when `releases` are reported.
std::vector<Event> held(qint64 from, qint64 to, bool releases, qint64 delay = 600, qint64 interval = 30) {
    std::vector<Event> events{{Event::press, from}};
    for (qint64 t = from + delay; t < to; t += interval) events.push_back({Event::press, t});
    if (releases) events.push_back({Event::release, to});
    return events;
}

std::vector<Event> tap(qint64 at, bool releases) { return held(at, at + 120, releases); }

std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* name;
    bool plasma;
    std::vector<Event> events;
    // When the presses that start something came.
    std::vector<qint64> started;
};

TEST(DesktopHotkeyRepeatsTest, RepeatsStartNothingAndEveryNewPressDoes) {
    const bool plasma = true;
    const bool gnome = false;
    const std::vector<Case> cases{
        {"plasma: a key held 2 s repeating every 30 ms", plasma, held(0, 2000, plasma), {0}},
        {"plasma: held, released, pressed again 200 ms later", plasma, held(0, 2000, plasma) + tap(2200, plasma), {0, 2200}},
        {"plasma: a repeat delivered late, after a stall, before the release", plasma,
         std::vector<Event>{{Event::press, 0}, {Event::press, 1200}, {Event::release, 1210}} + tap(1400, plasma),
         {0, 1400}},
        // The capture the second press starts is still in flight and drops
        // it; the third, after that capture ended, must still count.
        {"plasma: presses 400 ms apart while a capture is in flight", plasma, tap(0, plasma) + tap(400, plasma) + tap(800, plasma),
         {0, 400, 800}},
        {"plasma: a release the desktop never reported", plasma, std::vector<Event>{{Event::press, 0}, {Event::press, 3000}},
         {0, 3000}},
        {"gnome: tapped, released, pressed again 200 ms later", gnome, tap(0, gnome) + tap(200, gnome), {0, 200}},
        {"gnome: presses 400 ms apart while a capture is in flight", gnome, tap(0, gnome) + tap(400, gnome) + tap(800, gnome),
         {0, 400, 800}},
        // Without a release the first repeat looks like a new press; the
        // capture of the held press is in flight then and drops it. The
        // repeats after it start nothing.
        {"gnome: a key held 2 s, then a new press 300 ms after its last repeat", gnome,
         held(0, 2000, gnome, 500) + tap(2280, gnome), {0, 500, 2280}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 now = 0;
        DesktopHotkey hotkey(c.plasma ? platform::WaylandDesktop::kde : platform::WaylandDesktop::gnome,
                             QStringLiteral("/usr/bin/quillory-capture"));
        hotkey.setClockForTesting([&now] { return now; });
        std::vector<qint64> started;
        QObject::connect(&hotkey, &DesktopHotkey::pressed, [&] { started.push_back(now); });
        for (const Event& e : c.events) {
            now = e.at;
            if (e.kind == Event::press) hotkey.press();
            else hotkey.keyReleased();
        }
        EXPECT_EQ(started, c.started);
    }
}

// A native window in front keeps the keys from XWayland: Plasma's word is
// all there is that the user still holds the shortcut.
TEST(DesktopHotkeyRepeatsTest, SyntheticKeysWaitUntilPlasmaSaysTheShortcutIsLetGo) {
    for (const auto desktop : {platform::WaylandDesktop::kde, platform::WaylandDesktop::gnome}) {
        SCOPED_TRACE(int(desktop));
        DesktopHotkey hotkey(desktop, QStringLiteral("/usr/bin/quillory-capture"));
        hotkey.press();
        std::optional<bool> up;
        // The answer goes through a parameter: a coroutine lambda's captures
        // die with the closure, which is gone before the wait ends.
        auto waiting = [](std::optional<bool>* answer) -> QCoro::Task<> {
            *answer = co_await platform::SyntheticKeys::waitForUserKeysUp(20.0);
        }(&up);
        if (desktop == platform::WaylandDesktop::kde) {
            test::waitUntil([] { return false; }, 300);
            EXPECT_FALSE(up.has_value()) << "synthetic keys went out while the shortcut was held";
            hotkey.keyReleased();
        }
        EXPECT_TRUE(test::waitUntil([&] { return up.has_value(); }, 10000));
        EXPECT_EQ(up, std::optional<bool>(true));
    }
}

TEST(DesktopHotkeyRepeatsTest, PressesWhileRecordingGoToTheRecorder) {
    qint64 now = 0;
    DesktopHotkey hotkey(platform::WaylandDesktop::gnome, QStringLiteral("/usr/bin/quillory-capture"));
    hotkey.setClockForTesting([&now] { return now; });
    QSignalSpy pressed(&hotkey, &DesktopHotkey::pressed);
    QSignalSpy recorded(&hotkey, &DesktopHotkey::pressedWhilePaused);
    hotkey.setPaused(true);
    hotkey.press();
    now = 30;
    hotkey.press();  // a repeat reaches the recorder no more than the app
    EXPECT_EQ(recorded.count(), 1);
    hotkey.setPaused(false);
    now = 500;
    hotkey.press();
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(recorded.count(), 1);
}

}  // namespace
