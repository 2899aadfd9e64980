// Memory run: quillory's idle memory, signed in at launch with no window
// open, over several launches (mean, min and max of PSS, private and private
// dirty), next to CopyQ's the same way; then memory over use, after 10 and
// after 100 capture/accept presses, over several runs.
//
// Run inside the private session: bash scripts/test.sh --run build/bench/bench_memory
// QUILLORY_BENCH_LAUNCHES (default 5) sets the launches of each program,
// QUILLORY_BENCH_USE_RUNS (default 2, 0 skips them) the runs over use and
// QUILLORY_BENCH_SETTLE_MS (default 4000) how long each launch settles;
// QUILLORY_BENCH_SMAPS=<prefix> keeps each idle launch's /proc/<pid>/smaps as <prefix>0, <prefix>1, ...
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "EndToEndProcesses.h"
#include "ProcessMemory.h"
#include "TargetAppProcess.h"

using namespace corvane;
using namespace corvane::test;
using namespace corvane::bench;

namespace {

int setting(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// One capture read over accessibility, answered and accepted.
bool cycle(QuilloryProcess& quillory, TargetAppProcess& target, const QString& text) {
    target.setText(QStringLiteral("single"), text);
    target.focus(QStringLiteral("single"));
    target.select(QStringLiteral("single"), 0, int(text.indexOf(u':')));
    target.activate();
    pump(100);
    const int written = quillory.count(QStringLiteral("timing written"));
    const int painted = quillory.count(QStringLiteral("timing result-painted"));
    holdHotkey();
    if (!quillory.waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1)) {
        pressKeys(QStringLiteral("Escape"));
        pump(300);
        return false;
    }
    pump(150);
    pressKeys(QStringLiteral("Return"));
    const bool ok = quillory.waitForLog(QStringLiteral("timing written"), 10000, written + 1);
    pump(300);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    writeBackProgram(QUILLORY_APP_PATH);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-bench-XXXXXX"));
    const int launches = setting("QUILLORY_BENCH_LAUNCHES", 5);
    const int useRuns = setting("QUILLORY_BENCH_USE_RUNS", 2);
    const int settleMs = setting("QUILLORY_BENCH_SETTLE_MS", 4000);

    FixtureProcess fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "bench_memory: the fixture service did not start\n");
        return 1;
    }
    QuilloryProcess quillory(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    quillory.markFirstRunDone();
    if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey")) || !quillory.signInWithLink()) {
        std::fprintf(stderr, "bench_memory: quillory did not start or sign in\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(1000);
    quillory.stop();

    std::vector<Memory> ours;
    for (int i = 0; i < launches; ++i) {
        if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
            std::fprintf(stderr, "bench_memory: launch %d failed\n%s\n", i, qPrintable(quillory.log()));
            return 1;
        }
        pump(settleMs);
        ours.push_back(memoryOf(quillory.pid()));
        if (const QString keep = qEnvironmentVariable("QUILLORY_BENCH_SMAPS"); !keep.isEmpty()) {
            QFile in(QStringLiteral("/proc/%1/smaps").arg(quillory.pid()));
            QFile out(keep + QString::number(i));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(in.readAll());
        }
        quillory.stop();
        pump(300);
    }
    std::vector<Memory> copyq;
    for (int i = 0; i < launches; ++i) {
        Peer peer;
        if (!peer.start(QStringLiteral("copyq"))) break;
        pump(settleMs);
        copyq.push_back(memoryOf(peer.process.processId()));
    }

    std::vector<Memory> after10, after100;
    std::vector<std::pair<double, double>> growth;  // private, private dirty (MB)
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    for (int run = 0; run < useRuns; ++run) {
        TargetAppProcess target;
        if (!target.start()) {
            std::fprintf(stderr, "bench_memory: the target application did not start\n");
            return 1;
        }
        if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
            std::fprintf(stderr, "bench_memory: run %d: quillory did not start\n%s\n", run, qPrintable(quillory.log().right(2000)));
            return 1;
        }
        pump(1000);
        QString previous;
        int done = 0;
        for (int i = 0; done < 100 && i < 130; ++i) {
            // Every other press selects the text of the one before: a cache hit.
            const QString text = (i % 2 && !previous.isEmpty()) ? previous
                                                                : QStringLiteral("run %1 press %2: tighten this prompt").arg(run).arg(i);
            previous = text;
            if (!cycle(quillory, target, text)) {
                std::fprintf(stderr, "bench_memory: run %d press %d did not complete\n", run, i);
                if (quillory.pid() == 0 || !QFile::exists(QStringLiteral("/proc/%1").arg(quillory.pid()))) {
                    std::fprintf(stderr, "bench_memory: quillory ended\n%s\n", qPrintable(quillory.log().right(3000)));
                    break;
                }
                continue;
            }
            ++done;
            // Measured at rest, after the closed panel's clean-up has run.
            if (done == 10 || done == 100) pump(2000);
            if (done == 10) after10.push_back(memoryOf(quillory.pid()));
            if (done == 100) after100.push_back(memoryOf(quillory.pid()));
        }
        if (done == 100)
            growth.emplace_back((after100.back().privateKb - after10.back().privateKb) / 1024.0,
                                (after100.back().privateDirtyKb - after10.back().privateDirtyKb) / 1024.0);
        quillory.stop();
    }

    std::printf("Idle memory, signed in at launch, no window (smaps_rollup after %d ms; %d launches each)\n", settleMs, launches);
    // Clean library pages count as private only while no other process on the
    // machine maps them, so "private" moves with whatever else runs; private
    // dirty does not.
    printMemorySpread(QStringLiteral("quillory"), ours);
    printMemorySpread(QStringLiteral("copyq"), copyq);
    if (useRuns > 0) {
        std::printf("Memory of quillory over use (capture/accept presses, %d runs)\n", useRuns);
        printMemorySpread(QStringLiteral("after-10"), after10);
        printMemorySpread(QStringLiteral("after-100"), after100);
        for (size_t i = 0; i < growth.size(); ++i)
            std::printf("  run %zu: after-100 - after-10: private %+.2f MB, private dirty %+.2f MB\n", i + 1, growth[i].first,
                        growth[i].second);
    }
    return 0;
}
