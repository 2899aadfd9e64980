// Memory run, as a user's session has it after some use:
// - idle after use: quillory signed in at launch, a field focused in another
//   application, 10 presses read, answered and accepted, then settled with no
//   window open (30 s); next to it CopyQ after its window was opened and
//   hidden 10 times, settled the same way. Each program is counted with the
//   helper processes it started. Several launches each (the mean row, then
//   the spread).
// - growth over use: private dirty after 10, 100 and 500 presses in one run,
//   every press's text new to the answer cache.
//
// Run inside the private session: bash scripts/test.sh --run build/bench/bench_memory
// QUILLORY_BENCH_LAUNCHES (default 3) sets the launches of each program,
// QUILLORY_BENCH_SETTLE_MS (default 30000) how long each settles after use,
// QUILLORY_BENCH_GROWTH (default 500, 0 skips it) the presses of the growth
// run; QUILLORY_BENCH_SMAPS=<prefix> keeps each idle launch's
// /proc/<pid>/smaps as <prefix>0, <prefix>1, ...
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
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

// Focus moved to the target's field, `text` in it and selected up to its colon.
void selectIn(TargetAppProcess& target, const QString& text) {
    target.setText(QStringLiteral("single"), text);
    target.focus(QStringLiteral("single"));
    target.select(QStringLiteral("single"), 0, int(text.indexOf(u':')));
    target.activate();
}

// One capture read over accessibility, answered and accepted.
bool cycle(QuilloryProcess& quillory, TargetAppProcess& target, const QString& text) {
    selectIn(target, text);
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

bool anyWindowOpen(qint64 pid) { return !viewableWindowsOf(pid).isEmpty(); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    writeBackProgram(QUILLORY_APP_PATH);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-bench-XXXXXX"));
    const int launches = setting("QUILLORY_BENCH_LAUNCHES", 3);
    const int settleMs = setting("QUILLORY_BENCH_SETTLE_MS", 30000);
    const int growthPresses = setting("QUILLORY_BENCH_GROWTH", 500);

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
    // Quit only once the keyring holds the session: every launch below starts from it.
    if (!quillory.waitForLog(QStringLiteral("Saved session for user"), 15000)) {
        std::fprintf(stderr, "bench_memory: the session was not stored\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(1000);
    quillory.stop();

    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TargetAppProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "bench_memory: the target application did not start\n");
        return 1;
    }
    int pressNumber = 0;
    auto uniqueText = [&] { return QStringLiteral("press %1: tighten this prompt").arg(pressNumber++); };

    std::vector<Memory> ours;
    int windowsLeftOpen = 0;
    for (int i = 0; i < launches; ++i) {
        if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
            std::fprintf(stderr, "bench_memory: launch %d failed\n%s\n", i, qPrintable(quillory.log()));
            return 1;
        }
        pump(1000);
        selectIn(target, QStringLiteral("focused: nothing pressed yet"));
        pump(1500);
        for (int done = 0, tries = 0; done < 10 && tries < 15; ++tries)
            if (cycle(quillory, target, uniqueText())) ++done;
        pump(settleMs);
        ours.push_back(memoryOfTree(quillory.pid()));
        if (const QStringList open = viewableWindowsOf(quillory.pid()); !open.isEmpty()) {
            // Which window, and what the app did last: a figure taken with one open is not idle.
            ++windowsLeftOpen;
            std::fprintf(stderr, "bench_memory: launch %d ended with %s open (private dirty %.1f MB); its log ends:\n%s\n", i,
                         qPrintable(open.join(QStringLiteral(", "))), ours.back().privateDirtyKb / 1024,
                         qPrintable(quillory.log().right(4000)));
        }
        if (const QString keep = qEnvironmentVariable("QUILLORY_BENCH_SMAPS"); !keep.isEmpty()) {
            QFile in(QStringLiteral("/proc/%1/smaps").arg(quillory.pid()));
            QFile out(keep + QString::number(i));
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(in.readAll());
        }
        quillory.stop();
        pump(300);
    }

    std::vector<Memory> copyq;
    int copyqProcesses = 0;
    for (int i = 0; i < launches; ++i) {
        Peer peer;
        if (!peer.start(QStringLiteral("copyq"))) break;
        pump(2000);
        selectIn(target, QStringLiteral("focused: nothing opened yet"));
        pump(1500);
        for (int use = 0; use < 10; ++use) {
            QProcess::execute(QStringLiteral("copyq"), {QStringLiteral("show")});
            pump(500);
            QProcess::execute(QStringLiteral("copyq"), {QStringLiteral("hide")});
            pump(300);
            target.activate();
            pump(200);
        }
        pump(settleMs);
        if (anyWindowOpen(peer.process.processId())) ++windowsLeftOpen;
        copyq.push_back(memoryOfTree(peer.process.processId(), &copyqProcesses));
    }

    // Growth over use, one run.
    std::map<int, Memory> over;
    if (growthPresses > 0) {
        if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
            std::fprintf(stderr, "bench_memory: quillory did not start\n%s\n", qPrintable(quillory.log().right(2000)));
            return 1;
        }
        pump(1000);
        int done = 0;
        for (int tries = 0; done < growthPresses && tries < growthPresses + growthPresses / 5; ++tries) {
            if (!cycle(quillory, target, uniqueText())) {
                std::fprintf(stderr, "bench_memory: press %d did not complete\n", tries);
                if (!quillory.running()) {
                    std::fprintf(stderr, "bench_memory: quillory ended\n%s\n", qPrintable(quillory.log().right(3000)));
                    break;
                }
                continue;
            }
            ++done;
            // Measured at rest, after the closed panel's clean-up has run.
            if (done == 10 || done == 100 || done == growthPresses) {
                pump(2000);
                over[done] = memoryOfTree(quillory.pid());
            }
        }
        quillory.stop();
    }

    std::printf("Idle memory after use (signed in, focus moved in another application, 10 uses, %d ms settled%s; "
                "with helper processes; mean of %d launches)\n",
                settleMs, windowsLeftOpen ? ", A WINDOW WAS OPEN" : ", no window", launches);
    // Clean library pages count as private only while no other process on the
    // machine maps them, so "private" moves with whatever else runs; private
    // dirty does not.
    printMemorySpread(QStringLiteral("quillory (after use)"), ours);
    printMemorySpread(QStringLiteral("copyq (after use)"), copyq);
    std::printf("  copyq counted with %d process(es)\n", copyqProcesses);
    if (growthPresses > 0) {
        std::printf("Memory of quillory over use (one run, every press a cache miss)\n");
        for (const auto& [presses, m] : over) printMemory(qPrintable(QStringLiteral("after %1 presses").arg(presses)), m);
        if (over.count(10) && over.count(growthPresses))
            std::printf("  after %d - after 10: private dirty %+.2f MB\n", growthPresses,
                        (over[growthPresses].privateDirtyKb - over[10].privateDirtyKb) / 1024.0);
    }
    return 0;
}
