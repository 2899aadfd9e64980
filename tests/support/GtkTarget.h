#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvane::test {

// A GTK 3 window (entry, text view, labelled buttons) in its own process,
// run by Debian's python3 with its gi bindings. GTK exposes its widgets over
// AT-SPI always. Commands go in as JSON lines; each answer holds the widget's
// text, its selection in characters, and whether it has the focus.
// `gtkVersion` 4 starts the GTK 4 window (gtk4_target.py: set, select, focus,
// get, keys and painted only).
class GtkTarget {
public:
    explicit GtkTarget(const QString& title = QStringLiteral("quillory-gtk-target"), int gtkVersion = 3);
    ~GtkTarget();
    GtkTarget(const GtkTarget&) = delete;
    GtkTarget& operator=(const GtkTarget&) = delete;

    // Starts the process and waits until it is ready.
    bool start(int timeoutMs = 15000);
    qint64 pid() const { return pid_; }
    QProcess& process() { return process_; }

    // Sends a command and returns its answer (empty on timeout).
    QJsonObject command(const QJsonObject& command, int timeoutMs = 5000);

    QJsonObject set(const QString& widget, const QString& text);
    QJsonObject select(const QString& widget, int start, int end);
    QJsonObject caret(const QString& widget, int offset);
    QJsonObject focus(const QString& widget);
    QJsonObject get(const QString& widget);
    // True once the window has painted a frame drawn after every command
    // before this one: what a person sees is what was asked for.
    bool painted(int timeoutMs = 20000);
    QJsonObject labels(const QStringList& labels);
    QJsonObject nest(int depth, const QString& label);
    // The entry refuses edits (through accessibility too) until a key reaches it.
    QJsonObject lockUntilKey();
    // The entry stays editable and answers accessibility edits as done, but
    // applies only those a key press makes (a paste), until a key reaches it.
    QJsonObject deafUntilKey();
    // The entry's next insertion that no command makes lands 60 ms late.
    QJsonObject insertNextLate();
    // The entry hides its text: a password field.
    QJsonObject hideEntryText();
    // The window's main loop blocks for `milliseconds` once this is answered:
    // no accessibility answers, and keys wait (a busy application).
    QJsonObject stallAfterReply(int milliseconds);
    // The same block, held until release(): the test says when the
    // application answers again.
    QJsonObject holdAfterReply();
    // Ends the hold; true once the window's main loop runs again.
    bool release(int timeoutMs = 20000);
    // Keys the widgets saw since the last call ("ctrl+v", "ctrl+a", ...).
    QStringList takeKeys();

    void stop();

private:
    QJsonObject readReply(int timeoutMs);

    QString title_;
    int gtkVersion_ = 3;
    QProcess process_;
    qint64 pid_ = 0;
    QByteArray buffer_;
};

}  // namespace corvane::test
