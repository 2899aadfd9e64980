// The road on a real desktop (run inside scripts/desktop-session.sh: its
// window manager, compositor, panel and clipboard manager), with real
// processes and the hotkey held as a person holds it: mousepad read and
// written over accessibility, accepted and left with Escape; mousepad on the
// clipboard road with another client's clipboard (text, HTML and a PNG) the
// same target by target afterwards; and after quitting, that clipboard still
// whole, kept by the desktop's own clipboard manager. A picture of the screen
// with the panel open goes to $QUILLORY_GALLERY_DIR.
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <utility>

#include "ClipboardProcesses.h"
#include "CompositedScreen.h"
#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "platform/AccessibilityElement.h"
#include "platform/X11Connection.h"

namespace corvane::test {
namespace {

// Whether a client owns the CLIPBOARD_MANAGER selection, the one a quitting
// owner hands its clipboard to. (xclip cannot be asked: it takes any name
// starting with "c" for CLIPBOARD.)
bool clipboardManagerRuns() {
    xcb_connection_t* c = platform::X11Connection::connection();
    const xcb_atom_t manager = platform::X11Connection::atom("CLIPBOARD_MANAGER");
    if (!c || manager == XCB_ATOM_NONE) return false;
    const platform::XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

// KDE's clipboard keeper, klipper, owns no CLIPBOARD_MANAGER: when the
// clipboard's owner is gone it sets the clipboard again from its history,
// which keeps the text of an entry, not its other forms.
bool klipperRuns() {
    return runText(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
                    QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.kde.klipper")})
        .contains(QLatin1String("boolean true"));
}

class DesktopRoadTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSignedInSuite(QStringLiteral("desktop-road"), 3);
    }
    // Holds the hotkey over the selection in front, then waits until the app
    // has read it (`captured`: the log line of the road it takes), painted
    // the answer, and its panel has the keyboard.
    static ::testing::AssertionResult pressUntilThePanelHasTheKeyboard(const QString& captured) {
        fixture->reset();
        const QString painted = QStringLiteral("timing result-painted");
        const int capturedBefore = app->count(captured), paintedBefore = app->count(painted);
        holdHotkey();
        for (const auto& [line, before] : {std::pair{captured, capturedBefore}, std::pair{painted, paintedBefore}})
            if (!app->waitForLog(line, 20000, before + 1))
                return ::testing::AssertionFailure() << "no \"" << line.toStdString() << "\": " << app->log().toStdString();
        if (!app->waitForKeyboard()) return ::testing::AssertionFailure() << "the panel never took the keyboard";
        return ::testing::AssertionSuccess();
    }
    QString caseDir(const QString& name) {
        const QString path = dir->path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }
};

TEST_F(DesktopRoadTest, AHeldPressIntoMousepadIsAcceptedOrLeftWithEscape) {
    struct Case {
        const char* name;
        bool accept;
    };
    for (const Case c : {Case{"accept", true}, Case{"escape", false}}) {
        SCOPED_TRACE(c.name);
        const QString document = QStringLiteral("please make this %1 clearer").arg(QLatin1String(c.name));
        Mousepad mousepad(caseDir(QStringLiteral("main-%1").arg(QLatin1String(c.name))), document, Mousepad::Bridge::on);
        ASSERT_TRUE(mousepad.started);
        const auto textView = [&] {
            const auto application = platform::AccessibilityElement::applicationOfProcess(mousepad.process.pid());
            if (application.isNull()) return platform::AccessibilityElement();
            int budget = 3000;
            return application.findDescendant(
                [&](const platform::AccessibilityElement& e) {
                    return e.isEditable() && e.text() && e.text()->startsWith(document);
                },
                budget);
        };
        // Its text view is on the accessibility bus before the press.
        ASSERT_TRUE(waitUntil([&] { return !textView().isNull(); }, 15000))
            << "mousepad's text view never showed up on the accessibility bus";
        ASSERT_TRUE(mousepad.selectAll()) << "mousepad never became the active window";
        // The app reads the selection over accessibility, where mousepad
        // reports it on its own time.
        ASSERT_TRUE(waitUntil([&] {
            const auto view = textView();
            const auto selected = view.isNull() ? std::nullopt : view.selectedText();
            return selected && selected->trimmed() == document;
        })) << "mousepad never reported its selection on the accessibility bus";
        ASSERT_TRUE(waitUntil([&] { return keyboardWindow().first == mousepad.process.pid(); }))
            << "mousepad never got the keyboard";

        const int written = app->count(QStringLiteral("Replaced via AX"));
        const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
        ASSERT_TRUE(pressUntilThePanelHasTheKeyboard(QStringLiteral("AX capture from")));
        if (c.accept) {
            // The picture once the compositor has drawn the panel in full.
            if (const QString path = galleryPath(QStringLiteral("main-road")); !path.isEmpty())
                settledScreen(QGuiApplication::primaryScreen()->geometry()).save(path);
        }
        pressKeys(c.accept ? QStringLiteral("Return") : QStringLiteral("Escape"));
        if (c.accept)
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via AX"), 20000, written + 1)) << app->log().toStdString();
        else
            ASSERT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
        EXPECT_TRUE(activeWindowIsOf(mousepad.process.pid())) << "the editor did not get the keyboard back";
        // The keyboard itself is back in the text, not only the window
        // manager's word for it: what is typed next lands in the document.
        pressKeys(QStringLiteral("ctrl+Home"));
        typeText(QStringLiteral("ok "));
        EXPECT_EQ(mousepad.savedText(), QStringLiteral("ok ") + (c.accept ? QStringLiteral("Improved: ") + document : document));
    }
}

TEST_F(DesktopRoadTest, TheCopyRoadLeavesTheClipboardAsItWasAndQuittingHandsItToTheDesktopsManager) {
    const QString folder = caseDir(QStringLiteral("copy"));
    ForeignClipboard clipboard(folder);
    ASSERT_TRUE(clipboard.started) << clipboard.owner.output().toStdString();
    // The desktop's clipboard manager looks at a new owner on its own time:
    // what is compared later is the clipboard after it has asked for it.
    if (clipboardManagerRuns())
        ASSERT_TRUE(clipboard.owner.waitForOutput(QStringLiteral("served "))) << "the clipboard manager never asked the owner";
    const SelectionDump before = dumpSelection();
    ASSERT_EQ(targetList(before), "TIMESTAMP TARGETS UTF8_STRING text/html image/png");
    const QString document = QStringLiteral("keep this but change that");
    Mousepad mousepad(folder, document);
    ASSERT_TRUE(mousepad.started);
    ASSERT_TRUE(mousepad.selectAll()) << "mousepad never became the active window";
    // The app copies the selection with mousepad's own keys.
    ASSERT_TRUE(waitUntil([&] { return keyboardWindow().first == mousepad.process.pid(); }))
        << "mousepad never got the keyboard";

    const int pasted = app->count(QStringLiteral("Replaced via paste fallback"));
    ASSERT_TRUE(pressUntilThePanelHasTheKeyboard(QStringLiteral("Clipboard fallback capture")));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via paste fallback"), 20000, pasted + 1)) << app->log().toStdString();
    EXPECT_EQ(mousepad.savedText(), QStringLiteral("Improved: ") + document);
    EXPECT_TRUE(waitUntil([&] { return dumpSelection() == before; })) << describe(dumpSelection());
    SelectionDump after = dumpSelection();
    EXPECT_EQ(targetList(after), targetList(before));
    for (auto it = before.bytes.begin(); it != before.bytes.end(); ++it) EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();

    const bool manager = clipboardManagerRuns();
    if (!manager && !klipperRuns()) {
        // XFCE and KDE ship one (xfce4-clipman, klipper): there its absence
        // is a fault of the session, not a desktop without a manager.
        const QString desktop = qEnvironmentVariable("QUILLORY_DESKTOP");
        if (desktop == QLatin1String("xfce") || desktop == QLatin1String("kde"))
            FAIL() << "no clipboard manager runs on " << desktop.toStdString() << ", which starts one";
        GTEST_SKIP() << "no clipboard manager runs on this desktop: the hand-off on quitting is not checked here";
    }
    ASSERT_EQ(::kill(pid_t(app->pid()), SIGTERM), 0);
    EXPECT_TRUE(waitUntil([&] { return !app->running(); })) << "it did not end on SIGTERM";
    app->stop();
    if (!manager) {
        // klipper: what a person pastes next is the same text.
        const QString text = QStringLiteral("UTF8_STRING");
        EXPECT_TRUE(waitUntil([&] { return dumpSelection().value(text) == before.value(text); })) << describe(dumpSelection());
        return;
    }
    // Whether quillory still owned the clipboard and the manager took the
    // hand-off, or the manager had taken the clipboard over already, or
    // restores it itself once its owner is gone (xfce4-clipman has been seen
    // to do each): what a person pastes next is the clipboard as it was. The
    // manager offers it with protocol targets of its own, in an order of its own.
    const auto kept = [](const SelectionDump& dump) {
        SelectionDump data = dataOf(dump);
        data.targets.sort();
        return data;
    };
    EXPECT_TRUE(waitUntil([&] { return kept(dumpSelection()) == kept(before); })) << describe(dumpSelection());
    after = dumpSelection();
    EXPECT_EQ(targetList(kept(after)), targetList(kept(before)));
    for (auto it = before.bytes.begin(); it != before.bytes.end(); ++it) EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
}

}  // namespace
}  // namespace corvane::test
