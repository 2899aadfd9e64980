#pragma once

// What the Wayland session tests share: helper processes that answer JSON
// lines (the person's keyboard and clipboard, a Qt 6 target), the environment
// of a native Wayland client, and the user's clipboard as another client owns it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <utility>
#include <vector>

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

}  // namespace corvane::test
