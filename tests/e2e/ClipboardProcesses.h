#pragma once

// Other applications of the clipboard end-to-end runs, each its own process:
// a client that owns the clipboard, a clipboard manager, mousepad and xterm.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <memory>

#include "EndToEndProcesses.h"

namespace corvane::test {

inline QString runText(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The selection as another X client reads it (xclip): the whole list of
// targets the owner offers, in its order, and every data target's bytes.
struct SelectionDump {
    QStringList targets;
    QMap<QString, QByteArray> bytes;
    bool operator==(const SelectionDump&) const = default;
    QByteArray value(const QString& target) const { return bytes.value(target); }
};
// Its data targets alone: what is left when another owner, with protocol
// targets of its own, has taken the clipboard over.
inline SelectionDump dataOf(SelectionDump dump) {
    dump.targets.removeIf([](const QString& t) { return QStringList{"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS"}.contains(t); });
    return dump;
}

inline SelectionDump dumpSelection(const QString& selection = QStringLiteral("clipboard")) {
    SelectionDump dump;
    dump.targets = runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-o"),
                                                     QStringLiteral("-t"), QStringLiteral("TARGETS")})
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& target : dataOf(dump).targets) {
        QProcess one;
        one.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection, QStringLiteral("-o"), QStringLiteral("-t"), target});
        dump.bytes.insert(target, one.waitForFinished(5000) && one.exitCode() == 0 ? one.readAllStandardOutput()
                                                                                    : QByteArray("<refused>"));
    }
    return dump;
}

// The targets offered, in order, one string (readable in a failure).
inline std::string targetList(const SelectionDump& dump) { return dump.targets.join(QLatin1Char(' ')).toStdString(); }

inline std::string describe(const SelectionDump& dump) {
    std::string text = targetList(dump) + ": ";
    for (auto it = dump.bytes.begin(); it != dump.bytes.end(); ++it)
        text += it.key().toStdString() + " (" + std::to_string(it.value().size()) + " bytes) ";
    return text;
}

// A program that prints a line on stdout once it is ready.
class LineProcess {
public:
    bool start(const QString& program, const QStringList& arguments, const QString& ready,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, arguments);
        if (!process_.waitForStarted(5000)) return false;
        return ready.isEmpty() || waitForOutput(ready);
    }
    ~LineProcess() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    QString output() {
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }
    bool waitForOutput(const QString& text, int timeoutMs = 20000) {
        return waitUntil([&] { return output().contains(text); }, timeoutMs);
    }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
    QString output_;
};

// Another application's clipboard with a text, an HTML and a PNG target.
class ForeignClipboard {
public:
    explicit ForeignClipboard(const QString& dir) {
        write(dir + QStringLiteral("/text"), QByteArray("the user\xe2\x80\x99s own clipboard"));
        write(dir + QStringLiteral("/html"), QByteArray("<b>the user\xe2\x80\x99s own</b> clipboard"));
        // A 1x1 PNG.
        write(dir + QStringLiteral("/png"),
              QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
        started = owner.start(QStringLiteral(QUILLORY_CLIP_OWNER_PATH),
                              {QStringLiteral("UTF8_STRING=") + dir + QStringLiteral("/text"),
                               QStringLiteral("text/html=") + dir + QStringLiteral("/html"),
                               QStringLiteral("image/png=") + dir + QStringLiteral("/png")},
                              QStringLiteral("owned"));
    }
    LineProcess owner;
    bool started = false;

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
};

// The X window of a process (the first with WM_CLASS that xdotool finds).
inline QString windowOf(qint64 pid, int timeoutMs = 20000) {
    QString window;
    waitUntil([&] {
        window = runText(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(pid)})
                     .section(QLatin1Char('\n'), -1);
        return !window.isEmpty();
    }, timeoutMs);
    return window;
}

// True once the window manager reports `pid`'s window as the active one.
inline bool activeWindowIsOf(qint64 pid, int timeoutMs = 20000) {
    return waitUntil([&] {
        return runText(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}) ==
               QString::number(pid);
    }, timeoutMs);
}

inline bool activate(const QString& window, qint64 pid) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return activeWindowIsOf(pid);
}

// An editor process editing one file of one line, read back by saving it
// with the editor's own keys.
class EditedFile {
public:
    bool activate() { return test::activate(window, process.pid()); }
    // The document as saved now.
    QString savedText() {
        const QByteArray before = contents();
        if (!activate()) return QString::fromUtf8(before);
        for (const QString& keys : saveKeys_.split(QLatin1Char(' '))) pressKeys(keys);
        waitUntil([&] { return contents() != before; }, 3000);
        return QString::fromUtf8(contents()).trimmed();
    }
    LineProcess process;
    QString window;
    bool started = false;

protected:
    EditedFile(const QString& path, const QString& text, const QString& saveKeys) : file_(path), saveKeys_(saveKeys) {
        QFile out(file_);
        if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8() + '\n');
    }
    QString file_;

private:
    QByteArray contents() const {
        QFile in(file_);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QString saveKeys_;
};

// mousepad (GTK 3), by default with its accessibility bridge off, so the
// capture takes the clipboard road.
class Mousepad : public EditedFile {
public:
    enum class Bridge { off, on };
    Mousepad(const QString& dir, const QString& text, Bridge bridge = Bridge::off)
        : EditedFile(dir + QStringLiteral("/document.txt"), text, QStringLiteral("ctrl+s")), text_(text) {
        auto env = QProcessEnvironment::systemEnvironment();
        if (bridge == Bridge::off) env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        else env.remove(QStringLiteral("NO_AT_BRIDGE"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/mousepad-config"));
        started = process.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), file_}, QString(), env);
        if (started) window = windowOf(process.pid());
        started = started && !window.isEmpty();
    }
    // Selects the whole document, and waits until it is selected (mousepad
    // then holds it as PRIMARY).
    bool selectAll() {
        if (!activate()) return false;
        pressKeys(QStringLiteral("ctrl+a"));
        return waitUntil([&] {
            return runText(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")}) ==
                   text_.trimmed();
        });
    }

private:
    QString text_;
};

// A real terminal (xterm, or Alacritty) whose shell prints one line and then
// runs `cat`, which writes what it reads to a file.
class XTermWithCat {
public:
    enum class Program { xterm, alacritty };
    XTermWithCat(const QString& dir, const QString& line, Program program = Program::xterm)
        : out_(dir + QStringLiteral("/cat-output.txt")), log_(dir + QStringLiteral("/xterm.log")) {
        const QString script = QStringLiteral("printf '%1\\n'; exec cat > '%2'").arg(line, out_);
        const QStringList command{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), script};
        if (program == Program::alacritty) {
            // Drawn in software under Xvfb.
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
            started = process.start(QStringLiteral("alacritty"), command, QString(), env);
        } else {
            // -l: xterm logs what it shows (the tty's echo of what is typed or pasted too).
            started = process.start(QStringLiteral("xterm"),
                                    QStringList{QStringLiteral("-l"), QStringLiteral("-lf"), log_, QStringLiteral("-geometry"),
                                                QStringLiteral("70x10+20+20")} + command,
                                    QString());
        }
        if (started) window = windowOf(process.pid());
        started = started && !window.isEmpty() && waitUntil([&] { return QFile::exists(out_); });
    }
    bool activate() { return test::activate(window, process.pid()); }
    // Highlights the first line with a triple click, as a person would.
    void highlightFirstLine() {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                      QStringLiteral("30"), QStringLiteral("7"), QStringLiteral("click"),
                                                      QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("--delay"),
                                                      QStringLiteral("80"), QStringLiteral("1")});
    }
    // Everything xterm has shown so far (Alacritty keeps no log).
    QString shown() const {
        QFile in(log_);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    QString catOutput() const {
        QFile in(out_);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    // True while the `cat` under xterm's shell still runs.
    bool catRunning() const {
        return !runText(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("cat"), QStringLiteral("-P"),
                                                  QString::number(process.pid())})
                    .isEmpty();
    }
    LineProcess process;
    QString window;
    bool started = false;

private:
    QString out_;
    QString log_;
};

// A graphical Emacs. Its Ctrl+C is a prefix key; an active region is its
// PRIMARY selection.
class EmacsDocument : public EditedFile {
public:
    EmacsDocument(const QString& dir, const QString& text)
        : EditedFile(dir + QStringLiteral("/emacs-document.txt"), text, QStringLiteral("ctrl+x ctrl+s")) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir);
        started = process.start(QStringLiteral("emacs"), {QStringLiteral("-Q"), file_}, QString(), env);
        if (started) window = windowOf(process.pid(), 20000);
        started = started && !window.isEmpty();
    }
    // Marks the region from character `from` (0-based) over `length`
    // characters of the first line, with Emacs' own keys.
    void markRegion(int from, int length) {
        pressKeys(QStringLiteral("ctrl+Home"));
        for (int i = 0; i < from; ++i) pressKeys(QStringLiteral("ctrl+f"));
        pressKeys(QStringLiteral("ctrl+space"));
        for (int i = 0; i < length; ++i) pressKeys(QStringLiteral("ctrl+f"));
    }
};

}  // namespace corvane::test
