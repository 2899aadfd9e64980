#pragma once

// What the Wayland session tests share: helper processes that answer JSON
// lines (the person's keyboard and clipboard, a Qt 6 target), the native
// Wayland GTK 3, GTK 4 and Qt 6 targets behind one interface, the environment
// of a native Wayland client, and the user's clipboard as another client owns it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GtkTarget.h"
#include "QtTestSupport.h"

namespace corvane::test {

// A JSON-lines helper process: the person (quillory-wayland-person) or the
// Qt 6 target (quillory-target-app on the Wayland platform).
class LineProcess {
public:
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        if (!process_.waitForStarted(10000)) return false;
        ready_ = read(20000);
        return ready_.value(QStringLiteral("ready")).toBool();
    }
    const QJsonObject& ready() const { return ready_; }
    qint64 pid() const { return process_.processId(); }
    QJsonObject request(const QJsonObject& command, int timeoutMs = 20000) {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        process_.waitForBytesWritten(1000);
        return read(timeoutMs);
    }
    ~LineProcess() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

private:
    QJsonObject read(int timeoutMs) {
        QJsonObject answer;
        waitUntil(
            [&] {
                buffer_.append(process_.readAllStandardOutput());
                const int newline = buffer_.indexOf('\n');
                if (newline >= 0) {
                    answer = QJsonDocument::fromJson(buffer_.left(newline)).object();
                    buffer_.remove(0, newline + 1);
                    return true;
                }
                return process_.state() != QProcess::Running;
            },
            timeoutMs);
        return answer;
    }
    QProcess process_;
    QByteArray buffer_;
    QJsonObject ready_;
};

inline QProcessEnvironment waylandEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return env;
}

using ClipboardTypes = std::vector<std::pair<QString, QByteArray>>;

// The user's clipboard: text, markup and bytes no text encoding holds.
inline const ClipboardTypes& usersClipboard() {
    static const ClipboardTypes types{
        {QStringLiteral("text/plain;charset=utf-8"), QByteArray("the user's own words \xc3\xa9")},
        {QStringLiteral("text/html"), QByteArray("<b>the user's</b> own words")},
        {QStringLiteral("application/x-quillory-bytes"), QByteArray::fromHex("00ff0180") + QByteArray("zero") + QByteArray(1, '\0') + "end"},
    };
    return types;
}

inline QJsonArray asJson(const ClipboardTypes& types) {
    QJsonArray array;
    for (const auto& [type, bytes] : types) array.append(QJsonArray{type, QString::fromLatin1(bytes.toBase64())});
    return array;
}

inline ClipboardTypes fromJson(const QJsonArray& array) {
    ClipboardTypes types;
    for (const QJsonValue& entry : array)
        types.emplace_back(entry.toArray().at(0).toString(), QByteArray::fromBase64(entry.toArray().at(1).toString().toLatin1()));
    return types;
}

// Waits until another client (the person) sees the user's clipboard, type by
// type; what it saw last goes to `seen`.
inline bool personSeesUsersClipboard(LineProcess& person, ClipboardTypes& seen, int timeoutMs = 20000) {
    return waitUntil(
        [&] {
            const QJsonObject dump = person.request({{QStringLiteral("cmd"), QStringLiteral("dump")}});
            seen = fromJson(dump.value(QStringLiteral("types")).toArray());
            return dump.value(QStringLiteral("complete")).toBool() && seen == usersClipboard();
        },
        timeoutMs);
}

// One native Wayland application in front, with the same few commands.
class Target {
public:
    virtual ~Target() = default;
    virtual bool start() = 0;
    virtual void setText(const QString& text) = 0;
    // True once the selection is made and on the screen, as a person sees
    // it before pressing the shortcut.
    virtual bool select(int start, int end) = 0;
    virtual QString text() = 0;
    // Its field has the focus and its window the keyboard, as the toolkit says.
    virtual bool focused() = 0;
    virtual void focus() = 0;
    virtual QString describe() = 0;
    virtual qint64 pid() const = 0;
};

class GtkWaylandTarget : public Target {
public:
    explicit GtkWaylandTarget(int version, const QString& title = QStringLiteral("quillory-wayland-target"))
        : gtk_(title, version) {}
    bool start() override {
        qputenv("GDK_BACKEND", "wayland");
        // GTK 4 draws through software GL here: on a busy machine its first
        // window took 22 s.
        const bool started = gtk_.start(60000);
        qunsetenv("GDK_BACKEND");
        return started;
    }
    void setText(const QString& text) override { gtk_.set(QStringLiteral("entry"), text); }
    // GTK 4 draws in software here: the frame that shows the selection can
    // hold its main loop, and with it every accessibility answer, for half a
    // second on a busy machine.
    bool select(int start, int end) override {
        gtk_.select(QStringLiteral("entry"), start, end);
        return gtk_.painted();
    }
    QString text() override { return gtk_.get(QStringLiteral("entry")).value(QStringLiteral("text")).toString(); }
    bool focused() override {
        const QJsonObject state = gtk_.get(QStringLiteral("entry"));
        return state.value(QStringLiteral("focused")).toBool() && state.value(QStringLiteral("active")).toBool();
    }
    void focus() override { gtk_.focus(QStringLiteral("entry")); }
    QString describe() override { return QString::fromUtf8(QJsonDocument(gtk_.get(QStringLiteral("entry"))).toJson(QJsonDocument::Compact)); }
    qint64 pid() const override { return gtk_.pid(); }

private:
    GtkTarget gtk_;
};

class QtWaylandTarget : public Target {
public:
    // Qt joins the accessibility bus only when asked (a screen reader runs).
    enum Bus { onTheBus, offTheBus };
    explicit QtWaylandTarget(Bus bus = onTheBus) : bus_(bus) {}
    bool start() override {
        QProcessEnvironment env = waylandEnvironment();
        if (bus_ == offTheBus) env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        return app_.start(QStringLiteral(QUILLORY_TARGET_APP_PATH), {}, env);
    }
    void setText(const QString& text) override {
        app_.request({{QStringLiteral("cmd"), QStringLiteral("set")}, {QStringLiteral("field"), QStringLiteral("single")},
                      {QStringLiteral("text"), text}});
    }
    bool select(int start, int end) override {
        return !app_.request({{QStringLiteral("cmd"), QStringLiteral("select")}, {QStringLiteral("field"), QStringLiteral("single")},
                              {QStringLiteral("start"), start}, {QStringLiteral("length"), end - start}})
                    .isEmpty();
    }
    QString text() override { return state().value(QStringLiteral("single")).toObject().value(QStringLiteral("text")).toString(); }
    bool focused() override {
        const QJsonObject s = state();
        return s.value(QStringLiteral("focus")).toString() == QLatin1String("single") && s.value(QStringLiteral("active")).toBool();
    }
    void focus() override { app_.request({{QStringLiteral("cmd"), QStringLiteral("activate")}}); }
    QString describe() override { return QString::fromUtf8(QJsonDocument(state()).toJson(QJsonDocument::Compact)); }
    qint64 pid() const override { return app_.pid(); }

private:
    QJsonObject state() { return app_.request({{QStringLiteral("cmd"), QStringLiteral("state")}}); }
    Bus bus_;
    LineProcess app_;
};

// "gtk3", "gtk4" or "qt6".
inline std::unique_ptr<Target> makeTarget(const std::string& name) {
    if (name == "gtk3") return std::make_unique<GtkWaylandTarget>(3);
    if (name == "gtk4") return std::make_unique<GtkWaylandTarget>(4);
    return std::make_unique<QtWaylandTarget>();
}

}  // namespace corvane::test
