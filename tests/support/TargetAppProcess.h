#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvane::test {

// The helper target application, started as a separate process on the test's
// X display. Commands are JSON lines (see TargetApp/TargetAppMain.cpp).
class TargetAppProcess {
public:
    explicit TargetAppProcess(QStringList arguments = {});
    ~TargetAppProcess();

    // Starts it and waits for its window; false when it did not come up.
    bool start();
    // Sends a command and waits for its answer (empty object on timeout).
    QJsonObject request(const QJsonObject& command, int timeoutMs = 5000);

    QJsonObject state() { return request({{QStringLiteral("cmd"), QStringLiteral("state")}}); }
    void setText(const QString& field, const QString& text);
    void select(const QString& field, int start, int length);
    void focus(const QString& field);
    // Activates its window through the window manager and waits until it is
    // the frontmost application with keyboard focus.
    bool activate();

    quint32 window() const { return window_; }
    qint64 pid() const { return pid_; }

private:
    QJsonObject readLine(int timeoutMs);

    std::unique_ptr<QProcess> process_;
    QStringList arguments_;
    QByteArray buffer_;
    quint32 window_ = 0;
    qint64 pid_ = 0;
};

}  // namespace corvane::test
