// The overlay panel as a window of the desktop, with real processes: closed by
// the window manager (Alt+F4) in the middle of a copy-road capture it cancels
// like Escape (nothing written, the user's clipboard back), the next hotkey
// press captures again, and the panel says what it is and carries the app's
// icon.
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

#include "EndToEndProcesses.h"
#include "TargetAppProcess.h"
#include "account/SessionKeychain.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

namespace corvane::test {
namespace {

void pressHeld(const QString& keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), keys});
    pump(150);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), keys});
}

TEST(PanelEndToEnd, AWindowManagerCloseCancelsTheCaptureAndTheNextPressWorks) {
    QCoro::waitFor(SessionKeychain::standard().clear());
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-e2e-panel-XXXXXX"));
    FixtureProcess fixture;
    ASSERT_TRUE(fixture.start());
    QuilloryProcess app(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    app.markFirstRunDone();
    ASSERT_TRUE(app.start()) << app.log().toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Registered hotkey"))) << app.log().toStdString();
    ASSERT_TRUE(app.signInWithLink()) << app.log().toStdString();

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
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 5000, cancels + 1)) << app.log().toStdString();
    pump(800);
    const QString text = target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString();
    EXPECT_EQ(text, QStringLiteral("leave me alone"));
    EXPECT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }, 5000));

    // The next press, held like a person's, captures again (the answer may
    // come from the cache).
    ASSERT_TRUE(target.activate());
    const int captures = app.count(QStringLiteral("Clipboard fallback capture"));
    pressHeld(QStringLiteral("ctrl+alt+space"));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Clipboard fallback capture"), 10000, captures + 1)) << app.log().toStdString();
    EXPECT_FALSE(app.log().contains(QStringLiteral("Capture already in flight")));
    ASSERT_TRUE(app.waitForKeyboard());
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Cancel/Esc pressed"), 5000, cancels + 2));
    app.stop();
    QCoro::waitFor(SessionKeychain::standard().clear());
}

}  // namespace
}  // namespace corvane::test
