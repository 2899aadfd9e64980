/*
 * Runs a GTK window script as a child process and talks to it in JSON lines, commands on its stdin
 * and answers on its stdout. `start` launches it and takes its first line as the ready notice.
 * After that, the named calls build a command object and pass it through `command`, which writes
 * one line and lets `readReply` take one line back. Answers carry no id here and are paired with
 * commands by order alone, so each command must have its answer read before the next is sent.
 */
#include "GtkTarget.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include "QtTestSupport.h"

#ifndef QUILLORY_GTK_TARGET_SCRIPT
#error "QUILLORY_GTK_TARGET_SCRIPT must name tests/support/gtk_target.py"
#endif

namespace corvane::test {

GtkTarget::GtkTarget(const QString& title, int gtkVersion) : title_(title), gtkVersion_(gtkVersion) {}

// Gives the script a chance to leave by itself; destroying a running QProcess would kill it.
GtkTarget::~GtkTarget() {
    stop();
}

bool GtkTarget::start(int timeoutMs) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited NO_AT_BRIDGE would keep GTK 3 off the accessibility bus.
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    // GTK 3 reaches AT-SPI through ATK; GTK 4 has its own AT-SPI backend
    // and takes no other name here.
    if (gtkVersion_ == 3) env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atk"));
    else env.remove(QStringLiteral("GTK_A11Y"));
    // QProcess uses the environment and channel mode it holds at launch, so both are set before
    // `start`.
    process_.setProcessEnvironment(env);
    // The script's errors show up in the test's own stderr, and stdout stays free for answers.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own python3: another python3 earlier on PATH may lack gi.
    const QString script = gtkVersion_ == 4 ? QStringLiteral(QUILLORY_GTK4_TARGET_SCRIPT) : QStringLiteral(QUILLORY_GTK_TARGET_SCRIPT);
    process_.start(QStringLiteral("/usr/bin/python3"), {script, title_});
    if (!process_.waitForStarted(timeoutMs)) return false;
    const QJsonObject ready = readReply(timeoutMs);
    // An empty answer (timeout or early exit) gives pid 0 and so a failed start.
    pid_ = ready.value(QStringLiteral("pid")).toInteger();
    return ready.value(QStringLiteral("ready")).toBool() && pid_ > 0;
}

QJsonObject GtkTarget::readReply(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // Looks in the buffer before checking the process, so a line already read is returned even
        // if the script has since exited.
        const int newline = buffer_.indexOf('\n');
        if (newline >= 0) {
            const QByteArray line = buffer_.left(newline);
            // Bytes after the newline stay for the next call: `{"a":1}` followed by a newline and
            // `{"b"` has its newline at 7, so 8 bytes go and `{"b"` remains.
            buffer_.remove(0, newline + 1);
            return QJsonDocument::fromJson(line).object();
        }
        if (process_.state() != QProcess::Running) return {};
        // Waits in short slices so that the test's own Qt events keep running in between.
        process_.waitForReadyRead(20);
        buffer_.append(process_.readAllStandardOutput());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return {};
}

QJsonObject GtkTarget::command(const QJsonObject& command, int timeoutMs) {
    if (process_.state() != QProcess::Running) return {};
    // Compact JSON escapes line breaks inside strings, so a multi-line text still travels as one
    // line.
    process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    process_.waitForBytesWritten(1000);
    return readReply(timeoutMs);
}

QJsonObject GtkTarget::set(const QString& widget, const QString& text) {
    return command({{QStringLiteral("cmd"), QStringLiteral("set")}, {QStringLiteral("widget"), widget},
                    {QStringLiteral("text"), text}});
}

QJsonObject GtkTarget::select(const QString& widget, int start, int end) {
    return command({{QStringLiteral("cmd"), QStringLiteral("select")}, {QStringLiteral("widget"), widget},
                    {QStringLiteral("start"), start}, {QStringLiteral("end"), end}});
}

QJsonObject GtkTarget::caret(const QString& widget, int offset) {
    return command({{QStringLiteral("cmd"), QStringLiteral("caret")}, {QStringLiteral("widget"), widget},
                    {QStringLiteral("offset"), offset}});
}

QJsonObject GtkTarget::focus(const QString& widget) {
    return command({{QStringLiteral("cmd"), QStringLiteral("focus")}, {QStringLiteral("widget"), widget}});
}

QJsonObject GtkTarget::get(const QString& widget) {
    return command({{QStringLiteral("cmd"), QStringLiteral("get")}, {QStringLiteral("widget"), widget}});
}

bool GtkTarget::painted(int timeoutMs) {
    // Whole seconds, at least one: 20000 gives 20, 500 gives 1. The answer is awaited 5 s longer
    // than that, so 25000 ms for the default.
    const int seconds = qMax(1, timeoutMs / 1000);
    return command({{QStringLiteral("cmd"), QStringLiteral("painted")}, {QStringLiteral("seconds"), seconds}}, timeoutMs + 5000)
        .value(QStringLiteral("painted"))
        .toBool();
}

QJsonObject GtkTarget::labels(const QStringList& labels) {
    return command({{QStringLiteral("cmd"), QStringLiteral("labels")},
                    {QStringLiteral("labels"), QJsonArray::fromStringList(labels)}});
}

QJsonObject GtkTarget::nest(int depth, const QString& label) {
    return command({{QStringLiteral("cmd"), QStringLiteral("nest")}, {QStringLiteral("depth"), depth},
                    {QStringLiteral("label"), label}});
}

QJsonObject GtkTarget::lockUntilKey() {
    return command({{QStringLiteral("cmd"), QStringLiteral("lock")}});
}

QJsonObject GtkTarget::insertNextLate() {
    return command({{QStringLiteral("cmd"), QStringLiteral("late")}});
}

QJsonObject GtkTarget::deafUntilKey() {
    return command({{QStringLiteral("cmd"), QStringLiteral("deaf")}});
}

QJsonObject GtkTarget::hideEntryText() {
    return command({{QStringLiteral("cmd"), QStringLiteral("password")}});
}

QJsonObject GtkTarget::stallAfterReply(int milliseconds) {
    return command({{QStringLiteral("cmd"), QStringLiteral("stall")}, {QStringLiteral("ms"), milliseconds}});
}

QJsonObject GtkTarget::holdAfterReply() {
    return command({{QStringLiteral("cmd"), QStringLiteral("hold")}});
}

// A missing answer reads as false, the same as a refusal.
bool GtkTarget::release(int timeoutMs) {
    return command({{QStringLiteral("cmd"), QStringLiteral("release")}}, timeoutMs)
        .value(QStringLiteral("released"))
        .toBool();
}

QStringList GtkTarget::takeKeys() {
    const QJsonObject reply = command({{QStringLiteral("cmd"), QStringLiteral("keys")}});
    QStringList out;
    for (const QJsonValue& key : reply.value(QStringLiteral("keys")).toArray()) out.append(key.toString());
    return out;
}

// Closing stdin gives the script its end of input; if it is still running after 1.5 s it is
// killed. A second call returns at once.
void GtkTarget::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(1500)) {
        process_.kill();
        process_.waitForFinished(1500);
    }
}

}  // namespace corvane::test
