// End-to-end timing run: quillory, the fixture service and the target
// applications (the Qt helper and a GTK 3 window) as separate processes on
// the session's X display. Prints, over 20 presses per target and way of
// pressing (tapped, or held about 0.15 s like a person), the median time from
// the hotkey to the overlay's first paint and from the result's arrival to its
// paint, and the idle memory of quillory next to two other tray applications.
//
// Run inside the private session: bash scripts/test.sh --run build/bench/bench_e2e
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "EndToEndProcesses.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"
#include "core/UserDefaults.h"

using namespace corvane;
using namespace corvane::test;

namespace {

struct Memory {
    double pssKb = -1;
    double privateKb = -1;
};

// PSS and private memory of a process from its smaps_rollup.
Memory memoryOf(qint64 pid) {
    Memory m;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return m;
    double priv = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "Pss:") m.pssKb = parts[1].toDouble();
        if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:") priv += parts[1].toDouble();
    }
    m.privateKb = priv;
    return m;
}

// Idle memory of another tray program started on the same display.
Memory idleMemoryOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return {};
    pump(4000);
    const Memory m = memoryOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
    process.waitForFinished(1000);
    return m;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The timing lines of the log after `from`, in order.
std::vector<std::pair<QString, double>> timings(const QString& log, qsizetype from) {
    std::vector<std::pair<QString, double>> out;
    static const QRegularExpression line(QStringLiteral("timing (\\S+) ([0-9.]+)"));
    auto it = line.globalMatch(log.mid(from));
    while (it.hasNext()) {
        const auto m = it.next();
        out.emplace_back(m.captured(1), m.captured(2).toDouble());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-bench-XXXXXX"));
    const int presses = qEnvironmentVariableIsSet("QUILLORY_BENCH_PRESSES") ? qEnvironmentVariableIntValue("QUILLORY_BENCH_PRESSES") : 20;

    FixtureProcess fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "bench_e2e: the fixture service did not start\n");
        return 1;
    }
    QuilloryProcess quillory(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    {
        UserDefaults defaults(quillory.configFile());
        defaults.setBool(QStringLiteral("Corvane.onboardingComplete"), true);
    }
    if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
        std::fprintf(stderr, "bench_e2e: quillory did not start\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    if (!quillory.signInWithLink()) {
        std::fprintf(stderr, "bench_e2e: sign-in failed\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(3000);
    const Memory ours = memoryOf(quillory.pid());

    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TargetAppProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "bench_e2e: the target application did not start\n");
        return 1;
    }
    GtkTarget gtk(QStringLiteral("bench-gtk"));
    if (!gtk.start()) {
        std::fprintf(stderr, "bench_e2e: the GTK target did not start\n");
        return 1;
    }
    std::map<QString, std::vector<double>> spans;
    std::map<QString, int> completed;
    for (const bool onGtk : {false, true}) {
        for (const bool held : {false, true}) {
            const QString run = QStringLiteral("%1, %2").arg(onGtk ? QStringLiteral("GTK") : QStringLiteral("Qt"),
                                                             held ? QStringLiteral("held") : QStringLiteral("tap"));
            for (int i = 0; i < presses; ++i) {
                // A selection of its own each time: a cached answer is painted
                // without a request, which this run does not time.
                const QString text = QStringLiteral("%1 press %2: tighten this prompt").arg(run).arg(i);
                const int selected = int(text.indexOf(u':'));
                if (onGtk) {
                    gtk.focus(QStringLiteral("entry"));
                    gtk.set(QStringLiteral("entry"), text);
                    gtk.select(QStringLiteral("entry"), 0, selected);
                    waitUntil([&] { return activeWindowPid() == gtk.pid(); }, 3000);
                } else {
                    target.setText(QStringLiteral("single"), text);
                    target.focus(QStringLiteral("single"));
                    target.select(QStringLiteral("single"), 0, selected);
                    target.activate();
                }
                const qsizetype from = quillory.log().size();
                const int written = quillory.count(QStringLiteral("timing written"));
                const int captures = quillory.count(QStringLiteral("AX capture from"));
                const int painted = quillory.count(QStringLiteral("timing result-painted"));
                if (held)
                    holdHotkey();
                else
                    pressHotkey();
                if (!quillory.waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1)) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: no result\n", qPrintable(run), i);
                    pressKeys(QStringLiteral("Escape"));
                    pump(300);
                    continue;
                }
                pump(150);
                pressKeys(QStringLiteral("Return"));
                if (!quillory.waitForLog(QStringLiteral("timing written"), 10000, written + 1)) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: nothing written\n", qPrintable(run), i);
                    continue;
                }
                // Only presses read over accessibility count for this road.
                if (quillory.count(QStringLiteral("AX capture from")) == captures) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: not read over accessibility\n", qPrintable(run), i);
                    continue;
                }
                std::map<QString, double> at;
                for (const auto& [name, t] : timings(quillory.log(), from))
                    if (!at.count(name)) at[name] = t;
                auto span = [&](const char* a, const char* b) {
                    if (at.count(QString::fromLatin1(a)) && at.count(QString::fromLatin1(b)))
                        spans[QStringLiteral("%1: %2 -> %3").arg(run, QLatin1String(a), QLatin1String(b))].push_back(
                            (at[QString::fromLatin1(b)] - at[QString::fromLatin1(a)]) * 1000.0);
                };
                span("hotkey", "captured");
                span("hotkey", "overlay-painted");
                span("hotkey", "request-sent");
                span("result-received", "result-painted");
                span("hotkey", "written");
                ++completed[run];
                pump(300);
            }
        }
    }
    quillory.stop();

    const Memory copyq = idleMemoryOf(QStringLiteral("copyq"), {});
    const Memory flameshot = idleMemoryOf(QStringLiteral("flameshot"), {});

    std::printf("End-to-end timing, accessibility road (presses read over accessibility, of %d per run)\n", presses);
    for (const auto& [run, n] : completed) std::printf("  %-44s %d\n", qPrintable(run), n);
    for (const auto& [name, values] : spans)
        std::printf("  %-44s median %8.2f ms  (min %.2f, max %.2f, n=%zu)\n", qPrintable(name), median(values),
                    *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                    values.size());
    std::printf("Idle memory (smaps_rollup)            PSS          private\n");
    auto row = [](const char* name, const Memory& m) {
        std::printf("  %-34s %8.1f MB  %8.1f MB\n", name, m.pssKb / 1024.0, m.privateKb / 1024.0);
    };
    row("quillory", ours);
    row("copyq", copyq);
    row("flameshot", flameshot);
    return 0;
}
