// Fields the road must treat with care, each in its own process, keys held
// and tapped as a person presses them: a password field is never read, sent
// or written; a field that cannot be edited keeps the rewrite in the panel
// and a paste it never took is not reported as done; GNOME Text Editor
// (GTK 4) gets exactly the span that was selected replaced. Firefox ESR's
// and Chromium's password and read-only inputs hold the same.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <atspi/atspi.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "AccessibleLookup.h"
#include "EndToEndProcesses.h"
#include "EndToEndSuite.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"
#include "platform/AccessibilityElement.h"
#include "platform/AccessibilityFocusTracker.h"

namespace corvane::test {
namespace {

bool waitForActive(qint64 pid, int timeoutMs = 5000) {
    return waitUntil([&] { return activeWindowPid() == pid; }, timeoutMs);
}

// The user's clipboard as another client owns it: a text, an HTML and an
// image target.
QJsonObject ownedClipboard() {
    QJsonObject formats = clipboardFormats();
    // A 1x1 PNG.
    formats.insert(QStringLiteral("image/png"),
                   QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    return formats;
}

bool ownClipboard(TargetAppProcess& owner, const QJsonObject& wanted) {
    QJsonArray formats;
    for (auto it = wanted.begin(); it != wanted.end(); ++it) formats.append(QJsonArray{it.key(), it.value()});
    owner.request(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")}, {QStringLiteral("formats"), formats}});
    return waitUntil([&] { return readClipboard(wanted.keys()) == wanted; }, 5000);
}

// A browser showing a page of ours, in a process of its own with its profile
// and home in a fresh folder. The page writes the state of its fields and the
// chords it received into its title, which is read back from the window.
class BrowserPage {
public:
    virtual ~BrowserPage() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Its window, once the page has written its first state.
    bool waitForPage(int timeoutMs) {
        if (!process_.waitForStarted(10000)) return false;
        return waitUntil([&] {
            if (window_.isEmpty()) {
                QProcess search;
                search.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                    QStringLiteral("--pid"), QString::number(pid())} +
                                                            windowSearch_);
                if (search.waitForFinished(5000)) window_ = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
            }
            return !window_.isEmpty() && !state().isEmpty();
        }, timeoutMs);
    }
    qint64 pid() const { return process_.processId(); }
    bool activate() {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
        return waitForActive(pid());
    }
    // What the page wrote into its title last.
    QJsonObject state() {
        QProcess title;
        title.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window_, QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
        if (!title.waitForFinished(5000)) return {};
        // _NET_WM_NAME = "<the title, escaped><the browser's suffix>"
        QString text = QString::fromUtf8(title.readAllStandardOutput()).trimmed();
        text = text.mid(text.indexOf(u'"') + 1);
        text = text.left(text.lastIndexOf(titleSuffix_ + u'"'));
        text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }
    // The page's field with this role and name, over the accessibility bus.
    platform::AccessibilityElement field(const QString& roleName, const QString& name) {
        const auto application = platform::AccessibilityElement::applicationOfProcess(pid());
        if (application.isNull()) return {};
        int budget = 4000;
        return application.findDescendant(
            [&](const platform::AccessibilityElement& e) { return e.roleName() == roleName && e.name() == name; }, budget);
    }

protected:
    // How its window is told from the browser's others (xdotool search
    // options), and what the browser adds to the page's title.
    BrowserPage(QStringList windowSearch, QString titleSuffix)
        : windowSearch_(std::move(windowSearch)), titleSuffix_(std::move(titleSuffix)) {
        QDir().mkpath(dir_.path() + QStringLiteral("/profile"));
        QDir().mkpath(dir_.path() + QStringLiteral("/home"));
    }
    QString root() const { return dir_.path(); }
    // Accessibility on, home and caches in the page's own folder.
    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("NO_AT_BRIDGE"));
        env.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), root() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("/home/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root() + QStringLiteral("/home/.cache"));
        return env;
    }
    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString window_;
    QStringList windowSearch_;
    QString titleSuffix_;
};

// Firefox ESR on a page of ours, with a fresh profile that keeps it on
// loopback: no telemetry, updates, safe browsing, connectivity checks, remote
// settings, studies or Pocket, and every other host sent to a dead proxy.
// Accessibility is forced on.
class FirefoxPage : public BrowserPage {
public:
    explicit FirefoxPage(const QString& html)
        : BrowserPage({QStringLiteral("--name"), QStringLiteral("Firefox")}, QStringLiteral(" \u2014 Mozilla Firefox")) {
        write(root() + QStringLiteral("/page.html"), html.toUtf8());
        QByteArray prefs;
        const QList<std::pair<const char*, const char*>> values{
            {"accessibility.force_disabled", "-1"},
            {"app.normandy.enabled", "false"},
            {"app.normandy.api_url", "\"\""},
            {"app.shield.optoutstudies.enabled", "false"},
            {"app.update.auto", "false"},
            {"app.update.disabledForTesting", "true"},
            {"browser.aboutwelcome.enabled", "false"},
            {"browser.discovery.enabled", "false"},
            {"browser.newtabpage.enabled", "false"},
            {"browser.newtabpage.activity-stream.feeds.section.topstories", "false"},
            {"browser.newtabpage.activity-stream.feeds.topsites", "false"},
            {"browser.newtabpage.activity-stream.telemetry", "false"},
            {"browser.ping-centre.telemetry", "false"},
            {"browser.region.network.url", "\"\""},
            {"browser.region.update.enabled", "false"},
            {"browser.safebrowsing.blockedURIs.enabled", "false"},
            {"browser.safebrowsing.downloads.enabled", "false"},
            {"browser.safebrowsing.downloads.remote.enabled", "false"},
            {"browser.safebrowsing.malware.enabled", "false"},
            {"browser.safebrowsing.phishing.enabled", "false"},
            {"browser.safebrowsing.provider.google4.updateURL", "\"\""},
            {"browser.safebrowsing.provider.google.updateURL", "\"\""},
            {"browser.safebrowsing.provider.mozilla.updateURL", "\"\""},
            {"browser.search.update", "false"},
            {"browser.sessionstore.resume_from_crash", "false"},
            {"browser.shell.checkDefaultBrowser", "false"},
            {"browser.startup.homepage_override.mstone", "\"ignore\""},
            {"datareporting.healthreport.uploadEnabled", "false"},
            {"datareporting.policy.dataSubmissionEnabled", "false"},
            {"datareporting.policy.dataSubmissionPolicyBypassNotification", "true"},
            {"extensions.blocklist.enabled", "false"},
            {"extensions.getAddons.cache.enabled", "false"},
            {"extensions.pocket.enabled", "false"},
            {"extensions.systemAddon.update.enabled", "false"},
            {"extensions.update.enabled", "false"},
            {"geo.enabled", "false"},
            {"media.gmp-manager.updateEnabled", "false"},
            {"network.captive-portal-service.enabled", "false"},
            {"network.connectivity-service.enabled", "false"},
            {"network.dns.disablePrefetch", "true"},
            {"network.predictor.enabled", "false"},
            {"network.prefetch-next", "false"},
            {"network.proxy.type", "1"},
            {"network.proxy.http", "\"127.0.0.1\""},
            {"network.proxy.http_port", "9"},
            {"network.proxy.ssl", "\"127.0.0.1\""},
            {"network.proxy.ssl_port", "9"},
            {"network.proxy.socks", "\"127.0.0.1\""},
            {"network.proxy.socks_port", "9"},
            {"network.proxy.socks_remote_dns", "true"},
            {"network.proxy.no_proxies_on", "\"localhost, 127.0.0.1\""},
            {"network.trr.mode", "5"},
            {"services.settings.server", "\"http://127.0.0.1:9/\""},
            {"signon.rememberSignons", "false"},
            {"toolkit.telemetry.archive.enabled", "false"},
            {"toolkit.telemetry.enabled", "false"},
            {"toolkit.telemetry.server", "\"\""},
            {"toolkit.telemetry.unified", "false"},
        };
        for (const auto& [name, value] : values) prefs += QByteArray("user_pref(\"") + name + "\", " + value + ");\n";
        write(root() + QStringLiteral("/profile/user.js"), prefs);

        auto env = environment();
        env.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
        start(QStringLiteral("/usr/bin/firefox-esr"),
              {QStringLiteral("--no-remote"), QStringLiteral("--new-instance"), QStringLiteral("--profile"), root() + QStringLiteral("/profile"),
               QUrl::fromLocalFile(root() + QStringLiteral("/page.html")).toString()},
              env);
    }
};

// One page served over HTTP on loopback, to every request for "/".
class LoopbackPage {
public:
    explicit LoopbackPage(const QByteArray& html) : html_(html) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_[socket] += socket->readAll();
                    const QByteArray request = request_.value(socket);
                    if (!request.contains("\r\n\r\n")) return;
                    request_.remove(socket);
                    const bool page = request.startsWith("GET / ");
                    const QByteArray body = page ? html_ : QByteArray("not here");
                    socket->write(QByteArray(page ? "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                                  : "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n") +
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listening() const { return server_.isListening(); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

private:
    QByteArray html_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> request_;
};

// Chromium showing a page as an application window (no tabs or address bar),
// with a fresh profile: no first-run, sync, component updates, background
// requests or stored passwords; every host but loopback resolves to nothing
// and goes to a dead proxy. Renderer accessibility is forced on.
class ChromiumPage : public BrowserPage {
public:
    explicit ChromiumPage(const QString& url) : BrowserPage({QStringLiteral("--class"), QStringLiteral("Chromium")}, QString()) {
        QStringList arguments{
            QStringLiteral("--user-data-dir=") + root() + QStringLiteral("/profile"),
            QStringLiteral("--no-first-run"),
            QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--force-renderer-accessibility"),
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-background-networking"),
            QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"),
            QStringLiteral("--disable-default-apps"),
            QStringLiteral("--disable-extensions"),
            QStringLiteral("--disable-breakpad"),
            QStringLiteral("--disable-domain-reliability"),
            QStringLiteral("--disable-client-side-phishing-detection"),
            QStringLiteral("--no-pings"),
            QStringLiteral("--proxy-server=127.0.0.1:9"),
            QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
            QStringLiteral("--app=") + url,
        };
        // Its sandbox refuses to start as root (a CI machine); --test-type
        // keeps the warning bar about that off the page.
        if (geteuid() == 0) arguments = QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--test-type")} + arguments;
        start(QStringLiteral("/usr/bin/chromium"), arguments, environment());
    }
};

// A password input with the focus and a read-only input; every chord (a key
// with Ctrl) either receives is listed.
const char* guardedPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>loading</title></head><body>
<p><label>Password <input id="pw" type="password" autofocus value="hunter2 correct horse"></label></p>
<p><label>Terms <input id="ro" type="text" readonly value="fixed notice text"></label></p>
<script>
const chords = [];
const report = () => { document.title = JSON.stringify({pw: pw.value, ro: ro.value, chords}); };
for (const f of [pw, ro]) {
  f.addEventListener('keydown', e => {
    if (e.ctrlKey && !['Control', 'Alt', 'Shift', 'Meta'].includes(e.key)) { chords.push(e.key); report(); }
  });
  f.addEventListener('input', report);
}
report();
</script></body></html>)";

class GuardedFieldsEndToEndTest : public EndToEndSuite {
protected:
    static void SetUpTestSuite() {
        beginSignedInSuite(QStringLiteral("guarded"), 8);
    }
    void SetUp() override {
        ASSERT_TRUE(app && app->running());
        fixture->reset();
    }
    static int capturesSoFar() {
        return app->count(QStringLiteral("AX capture from")) + app->count(QStringLiteral("Clipboard fallback capture"));
    }
    // The hotkey held or tapped with a password field focused, until the app
    // has refused to read it.
    static void pressOnPasswordField(bool held) {
        const int refused = app->count(QStringLiteral("Password field focused; nothing read"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Password field focused; nothing read"), 20000, refused + 1))
            << app->log().toStdString();
    }
    // The target's entry hides its text, part of which is selected, and has
    // the focus in front; no keys seen so far. The target reports its focus
    // on the accessibility bus: one only just started may not know of the
    // app's listener yet and report nothing, and the app then finds no
    // focus to ask about. Moving its focus away and back reports it again.
    static void focusPasswordEntry(GtkTarget& target) {
        auto& tracker = platform::AccessibilityFocusTracker::shared();
        ASSERT_TRUE(tracker.start());
        auto reported = [&] {
            const auto pid = tracker.lastReported().processId();
            return pid && *pid == target.pid();
        };
        target.focus(QStringLiteral("entry"));
        for (int attempt = 0; attempt < 20 && !waitUntil(reported, 1000); ++attempt) {
            target.focus(QStringLiteral("view"));
            target.focus(QStringLiteral("entry"));
        }
        ASSERT_TRUE(reported()) << "the target never reported its focus";
        target.set(QStringLiteral("entry"), QStringLiteral("hunter2 correct horse"));
        target.hideEntryText();
        target.select(QStringLiteral("entry"), 0, 7);
        ASSERT_TRUE(waitForActive(target.pid()));
        const platform::AccessibilityElement entry = findAccessible(target.pid(), QStringLiteral("entry-field"), 20000);
        ASSERT_TRUE(waitUntil([&] { return entry.isFocused() && entry.role() == ATSPI_ROLE_PASSWORD_TEXT; }));
        target.takeKeys();
    }
    // guardedPage in a browser: a password input is neither read, copied nor
    // written, held or tapped, and a read-only one keeps the rewrite in the
    // panel; the page and the user's clipboard stay as they were.
    void browserInputsAreGuarded(BrowserPage& page) {
        platform::AccessibilityElement password;
        platform::AccessibilityElement readOnly;
        ASSERT_TRUE(waitUntil([&] {
            password = page.field(QStringLiteral("password text"), QStringLiteral("Password"));
            readOnly = page.field(QStringLiteral("entry"), QStringLiteral("Terms"));
            return !password.isNull() && !readOnly.isNull();
        }, 30000)) << "the browser did not put the page's fields on the accessibility bus";
        TargetAppProcess owner;  // holds the user's clipboard
        ASSERT_TRUE(owner.start());
        const QJsonObject clipboardBefore = ownedClipboard();
        ASSERT_TRUE(ownClipboard(owner, clipboardBefore));
        const QJsonObject pageBefore = page.state();
        ASSERT_EQ(pageBefore.value(QStringLiteral("pw")).toString(), QStringLiteral("hunter2 correct horse"));

        // The password input, its text selected.
        for (const bool held : {true, false}) {
            SCOPED_TRACE(held ? "held" : "tapped");
            ASSERT_TRUE(page.activate());
            ASSERT_TRUE(waitUntil([&] { return password.isFocused(); }));
            pressKeys(QStringLiteral("End"));
            pressKeys(QStringLiteral("shift+Home"));
            ASSERT_TRUE(waitUntil([&] { return password.selectedTextRange() && password.selectedTextRange()->length > 0; }));
            const int captures = capturesSoFar();
            pressOnPasswordField(held);
            if (HasFatalFailure()) return;
            // The tip says why.
            EXPECT_TRUE(waitUntil([&] {
                QProcess search;
                search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                         QString::number(app->pid()), QStringLiteral("--name"), QStringLiteral("Quillory Tip")});
                return search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
            }, 5000)) << "no tip";
            EXPECT_TRUE(waitForActive(page.pid()));
            EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve")).isEmpty());
            EXPECT_EQ(capturesSoFar(), captures);
            EXPECT_EQ(readClipboard(clipboardBefore.keys()), clipboardBefore);
            EXPECT_EQ(page.state(), pageBefore) << "no chord reached the page and nothing changed";
        }

        // The read-only input, its text selected: the rewrite stays in the
        // panel. Tabbing into an input selects its text in both browsers
        // (Chromium moves the caret of a read-only one on shift+Home, but
        // selects nothing). The app follows the focus through the browser's
        // focus events: a person presses well after the ring has moved, by
        // when the app has long heard of it, so the press waits until it has.
        // Pressed before that, the app takes the password input as still
        // focused and only hidden by the hotkey's key grab.
        const QString heard = QStringLiteral("Focus reported on %1 %2").arg(readOnly.address().busName, readOnly.address().path);
        const int heardBefore = app->count(heard);
        pressKeys(QStringLiteral("Tab"));
        ASSERT_TRUE(waitUntil([&] { return readOnly.isFocused(); }));
        ASSERT_TRUE(app->waitForLog(heard, 20000, heardBefore + 1)) << "the app never heard the focus move\n"
                                                                    << app->log().toStdString();
        ASSERT_TRUE(waitUntil([&] { return readOnly.selectedText() == QStringLiteral("fixed notice text"); }))
            << readOnly.selectedText().value_or(QStringLiteral("<none>")).toStdString();
        const int captured = app->count(QStringLiteral("AX capture from"));
        const int done = app->count(QStringLiteral("improve done"));
        holdHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app->log().toStdString();
        EXPECT_EQ(app->count(QStringLiteral("AX capture from")), captured + 1);
        ASSERT_TRUE(app->waitForKeyboard());
        const int kept = app->count(QStringLiteral("the rewrite stays in the panel"));
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("the rewrite stays in the panel"), 20000, kept + 1)) << app->log().toStdString();
        EXPECT_TRUE(app->waitForKeyboard()) << "the rewrite is still in the panel";
        const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
        pressKeys(QStringLiteral("Escape"));
        EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
        EXPECT_TRUE(waitForActive(page.pid()));
        const QString log = app->log();
        EXPECT_FALSE(log.mid(log.lastIndexOf(QStringLiteral("Accept pressed"))).contains(QStringLiteral("Replaced via")));
        EXPECT_EQ(page.state(), pageBefore);
        EXPECT_EQ(readClipboard(clipboardBefore.keys()), clipboardBefore);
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
    ASSERT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }));

    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "tapped");
        ASSERT_NO_FATAL_FAILURE(focusPasswordEntry(target));
        const int captures = capturesSoFar();
        pressOnPasswordField(held);
        if (HasFatalFailure()) return;
        // The tip says why; no panel takes the keyboard.
        EXPECT_TRUE(waitForActive(target.pid()));
        EXPECT_EQ(target.takeKeys(), QStringList()) << "no copy chord may reach a password field";
        EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve")).isEmpty());
        EXPECT_EQ(readClipboard(clipboardBefore.keys()), clipboardBefore);
        EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(),
                  QStringLiteral("hunter2 correct horse"));
        EXPECT_EQ(capturesSoFar(), captures);
    }
}

// An application busy when the hotkey is tapped lets the first accessibility
// call to it run into the timeout; the press waits for it once more rather
// than sending copy keys blindly into what may be a password field. The
// target stays busy until the app has given up on the first call and begun
// to wait again; then it answers.
TEST_F(GuardedFieldsEndToEndTest, APasswordFieldOfAnApplicationSlowToAnswerGetsNoKeys) {
    GtkTarget target(QStringLiteral("guarded-password-busy"));
    ASSERT_TRUE(target.start());
    ASSERT_NO_FATAL_FAILURE(focusPasswordEntry(target));
    const int slow = app->count(QStringLiteral("did not answer in time"));
    const int waits = app->count(QStringLiteral("slow on the accessibility bus; waiting once more"));
    const int refused = app->count(QStringLiteral("Password field focused; nothing read"));
    ASSERT_TRUE(target.holdAfterReply().value(QStringLiteral("text")).isString());
    pressHotkey();
    const bool waitedAgain = app->waitForLog(QStringLiteral("slow on the accessibility bus; waiting once more"), 20000, waits + 1);
    ASSERT_TRUE(target.release()) << "the target did not come back";
    ASSERT_TRUE(waitedAgain) << app->log().toStdString();
    EXPECT_GT(app->count(QStringLiteral("did not answer in time")), slow);
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Password field focused; nothing read"), 20000, refused + 1))
        << app->log().toStdString();
    EXPECT_TRUE(waitForActive(target.pid()));
    EXPECT_EQ(target.takeKeys(), QStringList()) << "no copy chord may reach a password field";
    EXPECT_TRUE(fixture->requests(QStringLiteral("/api/improve")).isEmpty());
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(),
              QStringLiteral("hunter2 correct horse"));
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
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard());
    const int kept = app->count(QStringLiteral("the rewrite stays in the panel"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("the rewrite stays in the panel"), 20000, kept + 1)) << app->log().toStdString();
    // Still the panel's: the user copies the rewrite from it.
    EXPECT_TRUE(app->waitForKeyboard());
    EXPECT_EQ(target.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(), QStringLiteral("fixed notice text"));
    EXPECT_FALSE(app->log().contains(QStringLiteral("Replaced via")));
    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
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
    ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app->log().toStdString();
    ASSERT_TRUE(app->waitForKeyboard());
    const int again = app->count(QStringLiteral("Write-back did not happen; showing the rewrite again"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Write-back did not happen; showing the rewrite again"), 20000, again + 1))
        << app->log().toStdString();
    const QString log = app->log();
    EXPECT_TRUE(log.contains(QStringLiteral("the target never fetched the text")));
    EXPECT_FALSE(log.mid(log.lastIndexOf(QStringLiteral("Accept pressed"))).contains(QStringLiteral("Replaced via paste fallback")));
    EXPECT_TRUE(app->waitForKeyboard()) << "the rewrite is back in the panel";
    EXPECT_EQ(target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("terms you cannot change"));
    EXPECT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }));

    // The panel shown again still improves: about the text that was selected.
    fixture->reset();
    const int asked = app->count(QStringLiteral("Improve pressed; asking what to change"));
    const int refined = app->count(QStringLiteral("refine submit done"));
    pressKeys(QStringLiteral("Tab"));
    ASSERT_TRUE(app->waitForLog(QStringLiteral("Improve pressed; asking what to change"), 20000, asked + 1))
        << app->log().toStdString();
    typeText(QStringLiteral("make it shorter"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(fixture->waitForRequests(QStringLiteral("/api/improve/refine"), 1)) << app->log().toStdString();
    const QJsonObject body = fixture->requestBody(QStringLiteral("/api/improve/refine"));
    EXPECT_EQ(body.value(QStringLiteral("original")).toString(), QStringLiteral("terms"));
    EXPECT_EQ(body.value(QStringLiteral("improved")).toString(), QStringLiteral("Improved: terms"));
    EXPECT_EQ(body.value(QStringLiteral("instructions")).toString(), QStringLiteral("make it shorter"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("refine submit done"), 20000, refined + 1)) << app->log().toStdString();
    EXPECT_TRUE(app->waitForKeyboard());

    const int cancels = app->count(QStringLiteral("Cancel/Esc pressed"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(app->waitForLog(QStringLiteral("Cancel/Esc pressed"), 20000, cancels + 1));
    EXPECT_TRUE(waitForActive(target.pid()));
    EXPECT_EQ(target.state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("terms you cannot change"));
    EXPECT_TRUE(waitUntil([&] { return readClipboard(clipboardBefore.keys()) == clipboardBefore; }));
}

TEST_F(GuardedFieldsEndToEndTest, FirefoxNeverReadsAPasswordInputAndKeepsTheRewriteOfAReadOnlyOne) {
    if (!QFile::exists(QStringLiteral("/usr/bin/firefox-esr"))) GTEST_SKIP() << "firefox-esr is not installed";
    FirefoxPage page(QString::fromUtf8(guardedPage));
    ASSERT_TRUE(page.waitForPage(90000)) << "Firefox never showed the page";
    browserInputsAreGuarded(page);
}

TEST_F(GuardedFieldsEndToEndTest, ChromiumNeverReadsAPasswordInputAndKeepsTheRewriteOfAReadOnlyOne) {
    if (!QFile::exists(QStringLiteral("/usr/bin/chromium"))) GTEST_SKIP() << "chromium is not installed";
    LoopbackPage served{QByteArray(guardedPage)};
    ASSERT_TRUE(served.listening());
    ChromiumPage page(served.url());
    ASSERT_TRUE(page.waitForPage(90000)) << "Chromium never showed the page";
    browserInputsAreGuarded(page);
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
    }, 60000)) << "the editor's text view never showed up on the accessibility bus";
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
        ASSERT_TRUE(waitUntil([&] { return view.selectedText() == QStringLiteral("this better"); }));
        const QString before = view.text().value_or(QString());
        const int written = app->count(QStringLiteral("Replaced via"));
        const int done = app->count(QStringLiteral("improve done"));
        if (held)
            holdHotkey();
        else
            pressHotkey();
        ASSERT_TRUE(app->waitForLog(QStringLiteral("improve done"), 20000, done + 1)) << app->log().toStdString();
        ASSERT_TRUE(app->waitForKeyboard());
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(app->waitForLog(QStringLiteral("Replaced via"), 20000, written + 1)) << app->log().toStdString();
        // The fixture answers "Improved: " and the prompt.
        const QString expected = QString(before).replace(5, 11, QStringLiteral("Improved: this better"));
        EXPECT_TRUE(waitUntil([&] { return view.text() == expected; }))
            << "[" << view.text().value_or(QStringLiteral("<none>")).toStdString() << "]";
        ASSERT_TRUE(waitForActive(pid));
        // Back to the sentence as it was, for the next round.
        pressKeys(QStringLiteral("ctrl+a"));
        typeText(QStringLiteral("make this better please"));
        ASSERT_TRUE(waitUntil([&] { return view.text() == QStringLiteral("make this better please"); }))
            << view.text().value_or(QString()).toStdString();
    }
    editor.kill();
    editor.waitForFinished(3000);
}

}  // namespace
}  // namespace corvane::test
