/*
 * Runs the helper application as a child process and talks to it in JSON lines over its standard
 * input and output. start() must come first: it launches the child, reads its unprompted first
 * line for the window and pid, then waits for the window to be managed. After that each command
 * goes through request(), which writes one line and takes the next line back through readLine().
 * The two share buffer_, so answers are matched to commands by order alone.
 */
#include "TargetAppProcess.h"

#include "QtTestSupport.h"
#include "platform/Workspace.h"
#include "platform/X11Connection.h"

#include <QJsonDocument>

namespace corvane::test {

TargetAppProcess::TargetAppProcess(QStringList arguments) : arguments_(std::move(arguments)) {}

// Closing the write channel gives the child end of input and two seconds to exit by itself before
// it is killed.
TargetAppProcess::~TargetAppProcess() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->closeWriteChannel();
        if (!process_->waitForFinished(2000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
}

bool TargetAppProcess::start() {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process_->start(QStringLiteral(QUILLORY_TARGET_APP_PATH), arguments_);
    if (!process_->waitForStarted(5000)) return false;
    const QJsonObject ready = readLine(10000);
    if (!ready.value(QStringLiteral("ready")).toBool()) return false;
    window_ = ready.value(QStringLiteral("window")).toString().toUInt();
    // JSON numbers arrive as doubles, which hold a pid exactly.
    pid_ = qint64(ready.value(QStringLiteral("pid")).toDouble());
    // Wait until the window manager manages it (it sets the frame extents) and
    // has given the new window the focus, so no late focus change of its
    // start-up lands in the middle of a test.
    const bool managed = waitUntil(
        [&] {
            return platform::X11Connection::property(window_, platform::X11Connection::atom("_NET_FRAME_EXTENTS"))
                .has_value();
        },
        5000);
    if (!managed) return false;
    // When the window manager has made it the active window, the target's
    // own focus-in follows for sure, however slow the machine is.
    const auto front = platform::Workspace::frontmostApplication();
    const bool madeActive = front && front->window == window_;
    // The result is not checked: start() returns true even if the target never reports itself
    // active.
    waitUntil([&] { return state().value(QStringLiteral("active")).toBool(); }, madeActive ? 30000 : 2000);
    return true;
}

QJsonObject TargetAppProcess::request(const QJsonObject& command, int timeoutMs) {
    if (!process_) return {};
    // Compact output has no line breaks of its own, so the newline marks the end of the command.
    process_->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    return readLine(timeoutMs);
}

// Returns an empty object on timeout, and also when the line is not a JSON object.
QJsonObject TargetAppProcess::readLine(int timeoutMs) {
    QJsonObject line;
    waitUntil(
        [&] {
            buffer_ += process_->readAllStandardOutput();
            const int end = buffer_.indexOf('\n');
            if (end < 0) return false;
            line = QJsonDocument::fromJson(buffer_.left(end)).object();
            // Drops the line with its newline and keeps the rest for the next call: with 7 bytes
            // before the newline, 8 go.
            buffer_.remove(0, end + 1);
            return true;
        },
        timeoutMs);
    return line;
}

// The answer is unused but still read, or the next request would take it as its own.
void TargetAppProcess::setText(const QString& field, const QString& text) {
    request({{QStringLiteral("cmd"), QStringLiteral("set")}, {QStringLiteral("field"), field},
             {QStringLiteral("text"), text}});
}

void TargetAppProcess::select(const QString& field, int start, int length) {
    request({{QStringLiteral("cmd"), QStringLiteral("select")}, {QStringLiteral("field"), field},
             {QStringLiteral("start"), start}, {QStringLiteral("length"), length}});
}

void TargetAppProcess::focus(const QString& field) {
    request({{QStringLiteral("cmd"), QStringLiteral("focus")}, {QStringLiteral("field"), field}});
}

bool TargetAppProcess::activate() {
    platform::Workspace::activate(window_);
    return waitUntil(
        [&] {
            auto front = platform::Workspace::frontmostApplication();
            // The target is asked for its state only once its window is frontmost.
            if (!front || front->window != window_) return false;
            return state().value(QStringLiteral("active")).toBool();
        },
        20000);
}

}  // namespace corvane::test
