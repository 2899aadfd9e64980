// Fields the road must treat with care, each in its own process, keys held
// and tapped as a person presses them: a password field is never read, sent
// or written; a field that cannot be edited keeps the rewrite in the panel
// and a paste it never took is not reported as done; GNOME Text Editor
// (GTK 4) gets exactly the span that was selected replaced.
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"
#include "platform/AccessibilityElement.h"

namespace corvane::test {
namespace {

bool waitForActive(qint64 pid, int timeoutMs = 5000) {
    return waitUntil([&] { return activeWindowPid() == pid; }, timeoutMs);
}

class GuardedFieldsEndToEndTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSuite(QStringLiteral("guarded"));
        if (HasFatalFailure()) return;
        startSignedIn(8);
        pump(500);
    }
    void SetUp() override {
        ASSERT_TRUE(app && app->running());
        fixture->reset();
    }
};

TEST_F(GuardedFieldsEndToEndTest, APasswordFieldIsNeitherReadNorCopiedNorWritten) {
    GtkTarget target(QStringLiteral("guarded-password"));
    ASSERT_TRUE(target.start());
    const QJsonObject clipboardBefore = clipboardFormats();
    TargetAppProcess owner;  // holds the user's clipboard
    ASSERT_TRUE(owner.start());
    QJsonArray formats;
    for (auto it = clipboardBefore.begin(); it != clipboardBefore.end(); ++it) formats.append(QJsonArray{it.key(), it.value()});
    owner.request(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")}, {QStringLiteral("formats"), formats}});
    ASSERT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }, 5000));

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "tapped");
        target.focus(QStringLiteral("entry"));
        target.set(QStringLiteral("entry"), QStringLiteral("hunter2 correct horse"));
        target.hideEntryText();
        target.select(QStringLiteral("entry"), 0, 7);
        ASSERT_TRUE(waitForActive(target.pid()));
        target.takeKeys();
        const int captures = app->count(QStringLiteral("AX capture from")) + app->count(QStringLiteral("Clipboard fallback capture"));
        const int refused = app->count(QStringLiteral("Password field focused; nothing read"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Password field focused; nothing read"), 10000, refused + 1))
            << app->log().toStdString();
        // The tip says why; no panel takes the keyboard.
        EXPECT_TRUE(waitForActive(target.pid()));
        EXPECT_EQ(target.takeKeys(), QStringList()) << "no copy chord may reach a password field";
        EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve")).isEmpty());
        EXPECT_EQ(readClipboard(clipboardBefore.keys()), clipboardBefore);
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(),
                  QStringLiteral("hunter2 correct horse"));
        EXPECT_EQ(app->count(QStringLiteral("AX capture from")) + app->count(QStringLiteral("Clipboard fallback capture")), captures);
    }
}

TEST_F(GuardedFieldsEndToEndTest, AFieldThatCannotBeEditedKeepsTheRewriteInThePanel) {
    GtkTarget target(QStringLiteral("guarded-read-only"));
    ASSERT_TRUE(target.start());
    target.focus(QStringLiteral("entry"));
    target.set(QStringLiteral("entry"), QStringLiteral("fixed notice text"));
    target.select(QStringLiteral("entry"), 0, 5);
    target.lockUntilKey();  // no key reaches it: the panel has the keyboard
    ASSERT_TRUE(waitForActive(target.pid()));
    const int done = app->count(QStringLiteral("improve done"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 10000, done + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard());
    const int kept = app->count(QStringLiteral("the rewrite stays in the panel"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("the rewrite stays in the panel"), 5000, kept + 1)) << app->log().toStdString();
    // Still the panel's: the user copies the rewrite from it.
    EXPECT_TRUE(app->waitForKeyboard());
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("fixed notice text"));
    EXPECT_FALSE(app->log().contains(QStringLiteral("Replaced via")));
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 5000, cancels + 1));
    EXPECT_TRUE(waitForActive(target.pid()));
}

TEST_F(GuardedFieldsEndToEndTest, APasteAReadOnlyFieldNeverTookIsNotSuccess) {
    // Without accessibility the field can only show it by not pasting.
    TargetAppProcess target;
    ASSERT_TRUE(target.start());
    const QJsonObject clipboardBefore = clipboardFormats();
    QJsonArray formats;
    for (auto it = clipboardBefore.begin(); it != clipboardBefore.end(); ++it) formats.append(QJsonArray{it.key(), it.value()});
    target.request(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")}, {QStringLiteral("formats"), formats}});
    target.setText(QStringLiteral("single"), QStringLiteral("terms you cannot change"));
    target.request({{QStringLiteral("cmd"), QStringLiteral("read-only")}, {QStringLiteral("field"), QStringLiteral("single")}});
    target.focus(QStringLiteral("single"));
    target.select(QStringLiteral("single"), 0, 5);
    ASSERT_TRUE(target.activate());
    ASSERT_TRUE(waitForActive(target.pid()));

    const int done = app->count(QStringLiteral("improve done"));
    holdHotkey();
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 10000, done + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard());
    const int again = app->count(QStringLiteral("Write-back did not happen; showing the rewrite again"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Write-back did not happen; showing the rewrite again"), 8000, again + 1))
        << app->log().toStdString();
    const QString log = app->log();
    EXPECT_TRUE(log.contains(QStringLiteral("the target never fetched the text")));
    EXPECT_FALSE(log.mid(log.lastIndexOf(QStringLiteral("Accept pressed"))).contains(QStringLiteral("Replaced via paste fallback")));
    EXPECT_TRUE(app->waitForKeyboard()) << "the rewrite is back in the panel";
    EXPECT_EQ(target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("terms you cannot change"));
    EXPECT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }, 3000));
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 5000, cancels + 1));
}

TEST_F(GuardedFieldsEndToEndTest, GnomeTextEditorGetsExactlyTheSelectedSpanReplaced) {
    if (!QFile::exists(QStringLiteral("/usr/bin/gnome-text-editor"))) GTEST_SKIP() << "gnome-text-editor is not installed";
    QTemporaryDir home;
    const QString file = home.path() + QStringLiteral("/note.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("make this better please");
    }
    QProcess editor;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.path() + QStringLiteral("/state"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral("/usr/bin/gnome-text-editor"), {QStringLiteral("--standalone"), file});
    ASSERT_TRUE(editor.waitForStarted(5000));
    const qint64 pid = editor.processId();
    // GTK 4 leaves containers on the way to the view without the showing
    // state: the whole tree is searched.
    std::function<platform::AccessibilityElement(const platform::AccessibilityElement&, int)> find =
        [&](const platform::AccessibilityElement& node, int depth) -> platform::AccessibilityElement {
        if (node.isEditable() && node.text() && node.text()->startsWith(QStringLiteral("make this"))) return node;
        if (depth > 30) return {};
        for (const auto& child : node.children().value_or(QList<platform::AccessibilityElement>())) {
            if (auto found = find(child, depth + 1); !found.isNull()) return found;
        }
        return {};
    };
    platform::AccessibilityElement view;
    ASSERT_TRUE(waitUntil([&] {
        const auto application = platform::AccessibilityElement::applicationOfProcess(pid);
        if (application.isNull()) return false;
        view = find(application, 0);
        return !view.isNull();
    }, 20000)) << "the editor's text view never showed up on the accessibility bus";
    ASSERT_TRUE(waitForActive(pid, 10000));

    int round = 0;
    for (const bool held : {true, false, true}) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(++round).toStdString());
        // "this better" selected with the keyboard, as a person would.
        pressKeys(QStringLiteral("ctrl+Home"));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                      QStringLiteral("--repeat"), QStringLiteral("5"), QStringLiteral("Right")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
                                                      QStringLiteral("--repeat"), QStringLiteral("11"), QStringLiteral("shift+Right")});
        ASSERT_TRUE(waitUntil([&] { return view.selectedText() == QStringLiteral("this better"); }, 3000));
        const QString before = view.text().value_or(QString());
        const int written = app->count(QStringLiteral("Replaced via"));
        const int done = app->count(QStringLiteral("improve done"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 10000, done + 1)) << app->log().toStdString();
        ASSERT_TRUE(app->waitForKeyboard());
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via"), 8000, written + 1)) << app->log().toStdString();
        // The fixture answers "Improved: " and the prompt.
        const QString expected = QString(before).replace(5, 11, QStringLiteral("Improved: this better"));
        EXPECT_TRUE(waitUntil([&] { return view.text() == expected; }, 5000))
            << "[" << view.text().value_or(QStringLiteral("<none>")).toStdString() << "]";
        ASSERT_TRUE(waitForActive(pid));
        // Back to the sentence as it was, for the next round.
        pressKeys(QStringLiteral("ctrl+a"));
        typeText(QStringLiteral("make this better please"));
        ASSERT_TRUE(waitUntil([&] { return view.text() == QStringLiteral("make this better please"); }, 5000))
            << view.text().value_or(QString()).toStdString();
    }
    editor.kill();
    editor.waitForFinished(3000);
}

}  // namespace
}  // namespace corvane::test
