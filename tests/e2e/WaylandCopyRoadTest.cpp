// The copy road on a Wayland session (run by scripts/wayland-session.sh under
// sway and under KWin): native Wayland GTK 3, GTK 4 and Qt 6 applications in
// front, which neither XTest nor XWayland's clipboard reach. The copy chord
// goes out through the compositor, the selection is read and written through
// data control, and the user's clipboard comes back type for type, byte for
// byte, as another client of the compositor sees it.
#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "WaylandProcesses.h"
#include "capture/Pasteboard.h"
#include "capture/PasteboardSnapshot.h"
#include "capture/ReplaceWriter.h"
#include "capture/SyntheticKeystrokes.h"
#include "core/Log.h"
#include "platform/Clipboard.h"
#include "platform/wayland/DataControlSelection.h"
#include "platform/wayland/VirtualKeyboard.h"

using namespace corvane;
using corvane::test::LineProcess;
using corvane::test::makeTarget;
using corvane::test::Target;
using corvane::test::usersClipboard;
using corvane::test::waylandEnvironment;

namespace {

class WaylandCopyRoad : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        person_ = new LineProcess;
        if (!person_->start(QStringLiteral(QUILLORY_WAYLAND_PERSON_PATH), {}, waylandEnvironment())) {
            skipReason_ = "the person's helper did not start";
            return;
        }
        if (!person_->ready().value(QStringLiteral("dataControl")).toBool())
            skipReason_ = "the compositor offers no data control";
        else if (!person_->ready().value(QStringLiteral("keyboard")).toBool())
            skipReason_ = "the compositor gives no keyboard to a client (no virtual keyboard, fake input refused)";
        else if (!platform::wayland::DataControlSelection::clipboard() || !platform::wayland::WaylandKeys::isAvailable())
            skipReason_ = "the compositor gives the app no data control or keys";
    }
    static void TearDownTestSuite() {
        delete person_;
        person_ = nullptr;
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << "skipped on " << qgetenv("QUILLORY_WAYLAND_SESSION").constData() << ": " << skipReason_;
    }

    // Starts the target with `text` and `start..end` selected, in front.
    std::unique_ptr<Target> targetInFront(const QString& text, int start, int end) {
        auto target = makeTarget(GetParam());
        if (!target->start()) return nullptr;
        target->setText(text);
        if (!test::waitUntil([&] { return target->focused(); }, 15000)) {
            target->focus();
            if (!test::waitUntil([&] { return target->focused(); }, 15000)) {
                ADD_FAILURE() << "the target has no keyboard focus: " << target->describe().toStdString();
                return nullptr;
            }
        }
        // Selected once it has the focus: a Wayland client sets PRIMARY only then.
        if (!target->select(start, end)) {
            ADD_FAILURE() << "the selection was never drawn: " << target->describe().toStdString();
            return nullptr;
        }
        return target;
    }

    static inline LineProcess* person_ = nullptr;
    static inline std::string skipReason_;
};

TEST_P(WaylandCopyRoad, CopiesTheSelectionPastesOverItAndGivesTheUsersClipboardBackTypeByType) {
    const auto own = person_->request({{QStringLiteral("cmd"), QStringLiteral("own")}, {QStringLiteral("types"), test::asJson(usersClipboard())}});
    ASSERT_TRUE(own.value(QStringLiteral("ok")).toBool());
    auto target = targetInFront(QStringLiteral("Make this sentence better please"), 5, 18);
    ASSERT_TRUE(target) << "the target did not come up in front";

    // The snapshot is what the other client offers, type for type.
    PasteboardSnapshot snapshot = test::await(PasteboardSnapshot::take());
    ASSERT_TRUE(snapshot.complete);
    std::vector<std::pair<QString, QByteArray>> taken;
    for (const auto& t : snapshot.targets) taken.emplace_back(QString::fromUtf8(t.target), t.bytes);
    EXPECT_EQ(taken, usersClipboard());

    // What is highlighted is on PRIMARY (the terminals' road), read without
    // the focus. GTK 3 (and the terminals built on it) offers it as soon as
    // text is selected; GTK 4 and Qt only for a selection made with the mouse
    // or keys.
    if (GetParam() == "gtk3") {
        QString highlighted;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                highlighted = test::await(platform::Clipboard::primary().readText());
                return highlighted == QLatin1String("this sentence");
            },
            5000))
            << highlighted.toStdString();
    }

    // Copy: the chord reaches the Wayland window, its copy reaches us.
    const quint64 before = pasteboardChangeCount();
    ASSERT_TRUE(test::await(postCommandChord(KeyCode::c)));
    // (On a loaded machine the copy may land after the capture's own 0.6 s.)
    EXPECT_TRUE(test::waitUntil([&] { return pasteboardChangeCount() != before; }, 10000));
    const PasteboardText copied = test::await(waitForPasteboardText(before, PasteboardSnapshot{}));
    EXPECT_TRUE(copied.changed) << target->describe().toStdString();
    EXPECT_EQ(copied.text.value_or(QString()), QStringLiteral("this sentence"));

    // Paste over the selection.
    ASSERT_TRUE(writePasteboardText(QStringLiteral("that phrase"), snapshot));
    ASSERT_TRUE(test::await(postCommandChord(KeyCode::v)));
    EXPECT_TRUE(test::waitUntil([&] { return target->text() == QLatin1String("Make that phrase better please"); }, 10000))
        << target->text().toStdString();

    // The restore waits for the target's fetch, then offers the snapshot again.
    PasteboardSnapshot::restore(std::move(snapshot), 0.0);
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    // Another client sees the user's clipboard again once the change reaches it.
    test::ClipboardTypes seen;
    EXPECT_TRUE(test::personSeesUsersClipboard(*person_, seen));
    EXPECT_EQ(seen, usersClipboard());
}

// The paste road reports a write only where its keys landed. The app's keys
// reach a native window through the compositor on sway and KWin, and the
// pasted text replaces the selection. GNOME takes no keys from another
// program for a native window, yet its compositor fetches every new X
// clipboard as a clipboard manager does: the write fails there, and the
// text and the user's clipboard stay as they were.
TEST(WaylandPasteWrite, IsReportedDoneOnlyWhereThePasteLanded) {
    LineProcess person;
    ASSERT_TRUE(person.start(QStringLiteral(QUILLORY_WAYLAND_PERSON_PATH), {}, waylandEnvironment()));
    if (person.ready().value(QStringLiteral("clipboard")).toString().isEmpty())
        GTEST_SKIP() << "no client here sees the clipboard";
    const auto own = person.request({{QStringLiteral("cmd"), QStringLiteral("own")}, {QStringLiteral("types"), test::asJson(usersClipboard())}});
    ASSERT_TRUE(own.value(QStringLiteral("ok")).toBool());
    auto target = makeTarget("gtk3");
    ASSERT_TRUE(target->start());
    const QString text = QStringLiteral("Make this sentence better please");
    target->setText(text);
    ASSERT_TRUE(test::waitUntil([&] { return target->focused(); }, 20000)) << target->describe().toStdString();
    ASSERT_TRUE(target->select(5, 18)) << target->describe().toStdString();

    LogCapture logs;
    // As a capture through the clipboard leaves it: no element, no source.
    const ReplaceOutcome outcome =
        test::await(ReplaceWriter::replaceText(QStringLiteral("that phrase"), platform::AccessibilityElement(), std::nullopt));
    if (platform::wayland::WaylandKeys::isAvailable()) {
        EXPECT_EQ(replaceOutcomeName(outcome).toStdString(), "viaPaste") << logs.allText().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return target->text() == QLatin1String("Make that phrase better please"); }, 10000))
            << target->text().toStdString();
    } else {
        EXPECT_EQ(replaceOutcomeName(outcome).toStdString(), "failed") << logs.allText().toStdString();
        EXPECT_EQ(logs.count(Log::Level::Error, QStringLiteral("Replace failed")), 1) << logs.allText().toStdString();
        EXPECT_FALSE(logs.contains(QStringLiteral("Replaced via paste fallback")));
        EXPECT_EQ(target->text(), text);
    }
    // The user's clipboard comes back once the paste has had its time.
    ASSERT_TRUE(test::waitUntil([] { return PasteboardSnapshot::pendingRestoreCount() == 0; }));
    test::ClipboardTypes seen;
    EXPECT_TRUE(test::personSeesUsersClipboard(person, seen));
    EXPECT_EQ(seen, usersClipboard());
}

INSTANTIATE_TEST_SUITE_P(NativeTargets, WaylandCopyRoad, ::testing::Values("gtk3", "gtk4", "qt6"),
                         [](const auto& info) { return info.param; });

}  // namespace
