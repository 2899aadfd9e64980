#pragma once

// Processes of the end-to-end runs: the fixture service, quillory and the
// keys a user presses. Shared by the end-to-end tests and the timing benchmark.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <utility>

#include "Pauses.h"
#include "QtTestSupport.h"
#include "core/UserDefaults.h"
#include "routes/FixtureRoutes.h"

namespace corvane::test {


// Runs the event loop for `ms` milliseconds.
inline void pump(int ms) { waitUntil([] { return false; }, ms); }

// Presses keys with XTest, as a user would.
inline void pressKeys(const QString& keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys});
}
inline void typeText(const QString& text) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}
// A sign-in link as the service sends it, with tokens the fixture accepts.
inline QString signInLink(const QString& email = QStringLiteral("road@example.com")) {
    const QString user = routes::fixtureUserId(email);
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
    return QStringLiteral("quillory://auth-callback#access_token=%1&refresh_token=%2&expires_at=%3")
        .arg(routes::mintAccessToken(user, email, expiresAt), routes::mintRefreshToken(user, email))
        .arg(expiresAt);
}

inline void pressHotkey() { pressKeys(QStringLiteral("ctrl+alt+space")); }
// The process of the active window (0 when none).
inline qint64 activeWindowPid() {
    QProcess active;
    active.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")});
    if (!active.waitForFinished(2000)) return 0;
    return active.readAllStandardOutput().trimmed().toLongLong();
}
// The process and title of the window `command` names ({0, ""} when none).
inline std::pair<qint64, QString> windowNamedBy(const QStringList& command) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), command + QStringList{QStringLiteral("getwindowpid"), QStringLiteral("getwindowname")});
    if (!xdotool.waitForFinished(2000)) return {0, QString()};
    const QStringList lines = QString::fromUtf8(xdotool.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (lines.size() < 2) return {0, QString()};
    return {lines[0].trimmed().toLongLong(), lines[1].trimmed()};
}
// The process and title of the active window, as the window manager names it.
inline std::pair<qint64, QString> activeWindow() { return windowNamedBy({QStringLiteral("getactivewindow")}); }
// The process and title of the application window the X server sends key
// presses to. It follows the active window: the window manager hands the
// keyboard over after it has published the new active window.
inline std::pair<qint64, QString> keyboardWindow() { return windowNamedBy({QStringLiteral("getwindowfocus")}); }
// The windows of process `pid` that are viewable on the X server and larger
// than `minimum` on both sides (a tray icon is smaller).
inline QStringList viewableWindowsOf(qint64 pid, int minimum = 64) {
    QProcess search;
    // --all: the process and the (empty, match-all) name pattern both, not either.
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("")});
    if (!search.waitForFinished(5000)) return {QStringLiteral("(xdotool did not answer)")};
    QStringList found;
    for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
        if (id.trimmed().isEmpty()) continue;
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::fromLatin1(id.trimmed())});
        if (!geometry.waitForFinished(5000)) continue;
        int width = 0;
        int height = 0;
        for (const QByteArray& line : geometry.readAllStandardOutput().split('\n')) {
            if (line.startsWith("WIDTH=")) width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT=")) height = line.mid(7).toInt();
        }
        if (width > minimum && height > minimum)
            found << QStringLiteral("%1 (%2x%3)").arg(QString::fromLatin1(id.trimmed())).arg(width).arg(height);
    }
    return found;
}
// The hotkey as a person presses it: keys down for `ms`, released in reverse.
inline void holdHotkey(int ms = 150) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space")});
    personPause(ms);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("keyup"), QStringLiteral("space"), QStringLiteral("alt"), QStringLiteral("ctrl")});
}

// The fixture service as its own process, scripted over its control routes.
class FixtureProcess {
public:
    bool start() {
        process_.setProgram(QStringLiteral(QUILLORY_FIXTURE_PATH));
        process_.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        process_.start();
        if (!process_.waitForStarted(5000)) return false;
        const bool ok = waitUntil([&] {
            buffer_ += process_.readAllStandardOutput();
            return buffer_.contains('\n');
        }, 10000);
        if (!ok) return false;
        const auto match = QRegularExpression(QStringLiteral("listening on (\\S+)")).match(QString::fromUtf8(buffer_));
        baseUrl_ = match.captured(1);
        return !baseUrl_.isEmpty();
    }
    ~FixtureProcess() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    QString baseUrl() const { return baseUrl_; }

    QJsonDocument call(const QByteArray& method, const QString& path, const QJsonObject& body = {}) {
        QNetworkRequest request(QUrl(baseUrl_ + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = method == "GET" ? network_.get(request)
                                               : network_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        waitUntil([&] { return reply->isFinished(); }, 10000);
        const QByteArray data = reply->readAll();
        reply->deleteLater();
        return QJsonDocument::fromJson(data);
    }
    void reset() { call("POST", QStringLiteral("/__fixture/reset")); }
    void script(const QString& path, int status, const QJsonObject& body, double delay = 0, bool once = true,
                const QString& method = QStringLiteral("POST")) {
        call("POST", QStringLiteral("/__fixture/script"),
             QJsonObject{{QStringLiteral("method"), method},
                         {QStringLiteral("path"), path},
                         {QStringLiteral("status"), status},
                         {QStringLiteral("body"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))},
                         {QStringLiteral("delay"), delay},
                         {QStringLiteral("once"), once}});
    }
    QJsonArray requests(const QString& path) {
        QJsonArray matching;
        for (const auto& r : call("GET", QStringLiteral("/__fixture/requests")).array())
            if (r.toObject().value(QStringLiteral("path")).toString() == path) matching.append(r);
        return matching;
    }
    // The JSON body of the `index`th request to `path`.
    QJsonObject requestBody(const QString& path, int index = 0) {
        return QJsonDocument::fromJson(requests(path)[index].toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
    }
    bool waitForRequests(const QString& path, int n, int timeoutMs = 20000) {
        return waitUntil([&] { return requests(path).size() >= n; }, timeoutMs);
    }
    // Until `n` requests to `path` had their answer sent (after any scripted
    // delay), whether or not the app was still there to take it.
    bool waitForAnswers(const QString& path, int n, int timeoutMs = 20000) {
        return waitUntil([&] {
            const QJsonArray matching = requests(path);
            return std::count_if(matching.begin(), matching.end(), [](const QJsonValue& r) {
                       return r.toObject().value(QStringLiteral("answered")).toBool();
                   }) >= n;
        }, timeoutMs);
    }

private:
    QProcess process_;
    QByteArray buffer_;
    QString baseUrl_;
    QNetworkAccessManager network_;
};

// quillory as its own process with its own files and instance socket.
class QuilloryProcess {
public:
    explicit QuilloryProcess(const QString& root, const QString& serviceUrl) : root_(root), serviceUrl_(serviceUrl) {
        for (const char* d : {"config", "data", "cache", "runtime"}) QDir().mkpath(root_ + QLatin1Char('/') + QLatin1String(d));
        QFile::setPermissions(root_ + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~QuilloryProcess() { stop(); }

    QProcessEnvironment environment() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_ + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root_ + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root_ + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_ + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QUILLORY_SERVICE_URL"), serviceUrl_);
        env.insert(QStringLiteral("QUILLORY_AUTH_URL"), serviceUrl_);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.corvane.*=true"));
        // The wall-clock time lets a failure's log be read beside what the test did.
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time hh:mm:ss.zzz} %{category}: %{message}"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QUILLORY_TIMING"), QStringLiteral("1"));
        for (auto it = extra_.constBegin(); it != extra_.constEnd(); ++it) env.insert(it.key(), it.value());
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        return env;
    }
    void setEnvironment(const QString& name, const QString& value) { extra_.insert(name, value); }
    QString configFile() const { return root_ + QStringLiteral("/config/corvane/quillory.ini"); }
    // The first run's steps counted as done, as after a user went through them.
    void markFirstRunDone() const {
        UserDefaults defaults(configFile());
        defaults.setBool(QStringLiteral("Corvane.onboardingComplete"), true);
    }

    bool start() { return launch() && waitForLog(QStringLiteral("Quillory launching"), 20000); }
    // Starts the process without waiting for it to come up.
    bool launch() {
        log_.clear();
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(environment());
        process_->setProcessChannelMode(QProcess::MergedChannels);
        // A tool to run the app under, when one is asked for (a profiler).
        const QString wrapper = qEnvironmentVariable("QUILLORY_APP_WRAPPER");
        if (wrapper.isEmpty())
            process_->start(QStringLiteral(QUILLORY_APP_PATH), {});
        else
            process_->start(wrapper, {QStringLiteral(QUILLORY_APP_PATH)});
        return process_->waitForStarted(5000);
    }
    // A later launch, as a browser opening a link would do; its exit code.
    // Hands the running app a sign-in link it did not ask for, as a browser
    // would, and answers its question with "Sign In" as the user does.
    bool signInWithLink(const QString& link = signInLink()) {
        const QString asked = QStringLiteral("Sign-in link answers no request from this app; asking the user");
        const QString succeeded = QStringLiteral("sign-in succeeded");
        const int askedBefore = count(asked), succeededBefore = count(succeeded);
        if (launchAgain({link}) != 0) return false;
        // Already signed in as the link's user (the keyring kept an earlier
        // run's session): the link is taken without a question.
        if (!waitUntil([&] { return count(asked) > askedBefore || count(succeeded) > succeededBefore; }, 20000)) return false;
        if (count(succeeded) > succeededBefore) return true;
        // The question comes up over the main window a moment after the log
        // line; a press that reached the window below is simply repeated.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A window manager that keeps new windows from taking the focus
            // (xfwm4 under load) leaves the question unfocused: a person
            // then clicks it, which activating it stands for.
            if (!waitForQuestion(10000)) {
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Sign in"),
                                                              QStringLiteral("windowactivate")});
                if (!waitForQuestion()) return false;
            }
            // Active is not yet focused: the window manager gives the
            // question the keyboard after it has published it as active.
            if (!waitUntil([&] { return questionHasTheKeyboard(); }, 10000)) continue;
            pressKeys(QStringLiteral("alt+s"));
            // What follows starts once the question is gone from the front.
            if (waitForLog(succeeded, 20000, succeededBefore + 1)) return waitUntil([&] { return !questionInFront(); });
        }
        return false;
    }
    int launchAgain(const QStringList& arguments) {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(QStringLiteral(QUILLORY_APP_PATH), arguments);
        // A busy instance is given ten seconds to answer, and the launch
        // its own start-up first.
        waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000);
        return second.state() == QProcess::NotRunning && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }
    void stop() {
        if (!process_ || process_->state() == QProcess::NotRunning) return;
        process_->terminate();
        waitUntil([&] { return process_->state() == QProcess::NotRunning; }, 5000);
        if (process_->state() != QProcess::NotRunning) process_->kill();
        process_->waitForFinished(2000);
        log_ += QString::fromUtf8(process_->readAll());
    }
    bool running() const { return process_ && process_->state() == QProcess::Running; }
    // Sends SIGTERM and waits; the exit code, or -1 when it did not exit by
    // itself (killed after the wait, or crashed).
    int terminateAndWait(int timeoutMs = 10000) {
        if (!process_ || process_->state() == QProcess::NotRunning) return -1;
        process_->terminate();
        const bool ended = waitUntil([&] { return process_->state() == QProcess::NotRunning; }, timeoutMs);
        if (!ended) stop();
        log_ += QString::fromUtf8(process_->readAll());
        return ended && process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    }

    QString log() {
        if (process_) log_ += QString::fromUtf8(process_->readAll());
        return log_;
    }
    int count(const QString& text) { return int(log().count(text)); }
    // Until every clipboard restore pending after log position `from` is
    // done: the clipboard is the user's again.
    bool waitForClipboardSettled(qsizetype from, int timeoutMs = 20000) {
        return waitUntil([&] { return log().indexOf(QStringLiteral("Clipboard restore settled (0 pending)"), from) >= 0; },
                         timeoutMs);
    }
    bool waitForLog(const QString& text, int timeoutMs = 20000, int occurrences = 1) {
        return waitUntil([&] { return count(text) >= occurrences; }, timeoutMs);
    }
    qint64 pid() const { return process_ ? process_->processId() : 0; }

    // Waits until the sign-in question itself (not the main window below it)
    // is the active window, so Alt+S reaches its button.
    bool waitForQuestion(int timeoutMs = 20000) {
        return waitUntil([&] { return questionInFront(); }, timeoutMs);
    }
    bool questionInFront() {
        const auto [activePid, name] = activeWindow();
        return activePid == pid() && name.startsWith(QStringLiteral("Sign in"));
    }
    // The question is in front and the X server sends it the keys.
    bool questionHasTheKeyboard() {
        const auto [focusedPid, name] = keyboardWindow();
        return questionInFront() && focusedPid == pid() && name.startsWith(QStringLiteral("Sign in"));
    }
    // Waits until a window of quillory (the overlay) has the keyboard, so the
    // keys that follow reach it and not the window behind. Active is not yet
    // focused: on a busy machine a key sent the moment the window manager
    // names the panel active still goes to the window that had the focus.
    bool waitForKeyboard(int timeoutMs = 20000) {
        return waitUntil([&] { return activeWindowPid() == pid() && keyboardWindow().first == pid(); }, timeoutMs);
    }

private:
    QString root_;
    QString serviceUrl_;
    std::unique_ptr<QProcess> process_;
    QString log_;
    QHash<QString, QString> extra_;
};

// Reads the CLIPBOARD selection with xclip: each of `formats` the owner
// offers, base64 encoded.
inline QJsonObject readClipboard(const QStringList& formats) {
    QJsonObject read;
    QProcess targets;
    targets.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                            QStringLiteral("-t"), QStringLiteral("TARGETS")});
    if (!targets.waitForFinished(5000) || targets.exitCode() != 0) return read;
    const QStringList offered = QString::fromUtf8(targets.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& format : formats) {
        if (!offered.contains(format)) continue;
        QProcess one;
        one.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                            QStringLiteral("-t"), format});
        if (!one.waitForFinished(5000) || one.exitCode() != 0) continue;
        read.insert(format, QString::fromLatin1(one.readAllStandardOutput().toBase64()));
    }
    return read;
}

inline QJsonObject clipboardFormats() {
    return QJsonObject{{QStringLiteral("text/plain"), QString::fromLatin1(QByteArray("the user's own clipboard").toBase64())},
                       {QStringLiteral("text/html"), QString::fromLatin1(QByteArray("<b>the user's own clipboard</b>").toBase64())},
                       {QStringLiteral("application/x-quillory-test"), QString::fromLatin1(QByteArray("\x01\x02\x03 bytes", 9).toBase64())}};
}

}  // namespace corvane::test
