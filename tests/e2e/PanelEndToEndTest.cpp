// The overlay panel as a window of the desktop, with real processes: closed by
// the window manager (Alt+F4) in the middle of a copy-road capture it cancels
// like Escape (nothing written, the user's clipboard back), the next hotkey
// press captures again, and the panel says what it is and carries the app's
// icon. Every panel opens where it is placed, whether its answer comes at
// once from the cache or later from the service.
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "DesktopPixels.h"
#include "EndToEndProcesses.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"
#include "account/SessionKeychain.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

namespace corvane::test {
namespace {

// Held as a person holds them, in one xdotool run: a second program started
// for the release can come so late on a loaded machine that X repeats the
// keys meanwhile, and a repeated Alt+F4 closes the window behind the panel.
void pressHeld(const QString& keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), keys, QStringLiteral("sleep"),
                                                  QStringLiteral("0.15"), QStringLiteral("keyup"), keys});
}

// quillory past its first run, started and signed in through a link.
void startSignedIn(QuilloryProcess& app) {
    app.markFirstRunDone();
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Registered hotkey"))) << app.log().toStdString();
    ASSERT_TRUE(app.signInWithLink()) << app.log().toStdString();
}

TEST(PanelEndToEnd, AWindowManagerCloseCancelsTheCaptureAndTheNextPressWorks) {
    QCoro::waitFor(SessionKeychain::standard().clear());
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-e2e-panel-XXXXXX"));
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    QuilloryProcess app(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    ASSERT_NO_FATAL_FAILURE(startSignedIn(app));

    // A target without accessibility: the capture takes the copy road.
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    QJsonArray formats;
    const QJsonObject clipboardBefore = clipboardFormats();
    for (auto it = clipboardBefore.begin(); it != clipboardBefore.end(); ++it) formats.append(QJsonArray{it.key(), it.value()});
    target.request(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")}, {QStringLiteral("formats"), formats}});
    target.setText(QStringLiteral("single"), QStringLiteral("leave me alone"));
    target.focus(QStringLiteral("single"));
    target.select(QStringLiteral("single"), 0, 5);
    ASSERT_TRUE(target.activate());
    ASSERT_EQ(readClipboard(clipboardBefore.keys()), clipboardBefore);

    fixture.reset();
    const int cancels = app.count(QStringLiteral("Cancel/Esc pressed"));
    pressHotkey();
    ASSERT_TRUE(fixture.waitForRequests(QStringLiteral("/api/improve"), 1)) << app.log().toStdString();
    ASSERT_TRUE(app.waitForKeyboard()) << "the overlay never took the keyboard";

    // The panel as the desktop sees it.
    const auto panel = platform::Workspace::frontmostApplication();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->title, QStringLiteral("Quillory Overlay"));
    const auto icon = platform::X11Connection::property(panel->window, platform::X11Connection::atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 1u << 20);
    // _NET_WM_ICON: width, height, then that many pixels, for each size.
    QList<int> sides;
    for (qsizetype at = 0; icon && at + 2 <= icon->size() / 4;) {
        quint32 head[2];
        std::memcpy(head, icon->constData() + at * 4, sizeof head);
        if (head[0] != head[1] || head[0] == 0) break;
        sides << int(head[0]);
        at += 2 + qsizetype(head[0]) * head[1];
    }
    EXPECT_EQ(sides, (QList<int>{16, 24, 32, 48, 64, 128, 256})) << "the panel's icon";

    pressHeld(QStringLiteral("alt+F4"));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1)) << app.log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }));
    // With the clipboard restored the capture is over: nothing was written.
    const QString text = target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString();
    EXPECT_EQ(text, QStringLiteral("leave me alone"));

    // The next press, held like a person's, captures again (the answer may
    // come from the cache).
    ASSERT_TRUE(target.activate());
    const int captures = app.count(QStringLiteral("Clipboard fallback capture"));
    pressHeld(QStringLiteral("ctrl+alt+space"));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Clipboard fallback capture"), 20000, captures + 1)) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Capture already in flight")));
    ASSERT_TRUE(app.waitForKeyboard());
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 2));
    app.stop();
    QCoro::waitFor(SessionKeychain::standard().clear());
}

// The frame of the window that has the keyboard, as the X server has it.
QRect activeWindowFrame() {
    const auto active = platform::Workspace::frontmostApplication();
    return active ? test::serverFrame(active->window) : QRect();
}

QString describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

TEST(PanelEndToEnd, EveryPanelOpensWherePlacedForCachedAndFreshAnswers) {
    QCoro::waitFor(SessionKeychain::standard().clear());
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-e2e-place-XXXXXX"));
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    QuilloryProcess app(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    ASSERT_NO_FATAL_FAILURE(startSignedIn(app));

    GtkTarget target(QStringLiteral("placement"));
    ASSERT_TRUE(target.start());
    // The bottom centre of the screen's free area, the slab's bottom edge 80 up.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const int centreX = free.x() + free.width() / 2;
    const int bottom = free.y() + free.height() - 80;
    const auto placed = [&](const QRect& frame) {
        return frame.width() == 640 && qAbs(frame.x() + 320 - centreX) <= 1 && qAbs(frame.y() + frame.height() - bottom) <= 1;
    };

    // 40 presses: each text once fresh from the service, then again from the
    // cache, the answer of a cached one showing at once.
    int fresh = 0;
    int cached = 0;
    for (int press = 0; press < 40; ++press) {
        const QString text = QStringLiteral("place the panel %1").arg(press / 2);
        SCOPED_TRACE(QStringLiteral("press %1").arg(press).toStdString());
        target.focus(QStringLiteral("entry"));
        target.set(QStringLiteral("entry"), text);
        target.select(QStringLiteral("entry"), 0, int(text.size()));
        ASSERT_TRUE(waitUntil([&] { return activeWindowPid() == target.pid(); }));
        const int done = app.count(QStringLiteral("improve done"));
        if (press % 4 == 0)
            pressHeld(QStringLiteral("ctrl+alt+space"));
        else
            pressHotkey();
        ASSERT_TRUE(app.waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app.log().toStdString();
        const QString log = app.log();
        (log.mid(log.lastIndexOf(QStringLiteral("improve done"))).contains(QStringLiteral("cached=1")) ? cached : fresh) += 1;
        ASSERT_TRUE(app.waitForKeyboard());
        // Every frame the panel shows while its answer settles (the height
        // follows the answer) keeps the slab's bottom centre in place.
        // A frame is what stays on the screen for one refresh (16 ms): the
        // window manager moves the panel's frame and then resizes the panel
        // in it, and a read can fall between the two.
        QStringList misplaced;
        waitUntil([&] {
            const QRect frame = activeWindowFrame();
            if (!placed(frame)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                if (activeWindowFrame() == frame) misplaced << describe(frame);
            }
            return false;
        }, 600);
        EXPECT_TRUE(misplaced.isEmpty()) << "frames off the bottom centre (" << centreX << "," << bottom
                                         << "): " << misplaced.join(QStringLiteral("; ")).toStdString();
        const int cancels = app.count(QStringLiteral("Cancel/Esc pressed"));
        pressKeys(QStringLiteral("Escape"));
        ASSERT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1))
            << "the keyboard is with " << keyboardWindow().second.toStdString() << "\n" << app.log().toStdString();
    }
    EXPECT_EQ(cached, 20);
    EXPECT_EQ(fresh, 20);
    app.stop();
    QCoro::waitFor(SessionKeychain::standard().clear());
}

}  // namespace
}  // namespace corvane::test
