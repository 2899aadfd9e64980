#pragma once

// Memory of another process as the kernel accounts it, and the tray programs
// it is compared with; shared by the end-to-end and memory runs.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace corvane::bench {

struct Memory {
    double pssKb = -1;
    double privateKb = -1;
    double privateDirtyKb = -1;
};

// PSS and private memory of a process from its smaps_rollup.
inline Memory memoryOf(qint64 pid) {
    Memory m;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return m;
    double priv = 0;
    double dirty = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "Pss:") m.pssKb = parts[1].toDouble();
        if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:") priv += parts[1].toDouble();
        if (parts[0] == "Private_Dirty:") dirty += parts[1].toDouble();
    }
    m.privateKb = priv;
    m.privateDirtyKb = dirty;
    return m;
}

// A program that was just linked sits in the page cache as dirty pages until
// the kernel writes them back (half a minute later), and every process that
// maps it counts its code as private *dirty* memory meanwhile. Written back
// first, the code counts as clean, the way it does on a user's machine.
inline void writeBackProgram(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

inline void printMemory(const char* name, const Memory& m) {
    std::printf("  %-12s %8.1f PSS MB  %8.1f private MB  %8.1f private-dirty MB\n", name, m.pssKb / 1024.0,
                m.privateKb / 1024.0, m.privateDirtyKb / 1024.0);
}

// Rows `<name>-mean`, `-min` and `-max` over several samples (each figure on its own).
inline void printMemorySpread(const QString& name, const std::vector<Memory>& samples) {
    if (samples.empty()) {
        std::printf("  %-12s (none)\n", qPrintable(name));
        return;
    }
    Memory mean, low, high;
    low = high = samples.front();
    mean = {0, 0, 0};
    for (const Memory& m : samples) {
        mean.pssKb += m.pssKb / double(samples.size());
        mean.privateKb += m.privateKb / double(samples.size());
        mean.privateDirtyKb += m.privateDirtyKb / double(samples.size());
        low = {std::min(low.pssKb, m.pssKb), std::min(low.privateKb, m.privateKb), std::min(low.privateDirtyKb, m.privateDirtyKb)};
        high = {std::max(high.pssKb, m.pssKb), std::max(high.privateKb, m.privateKb), std::max(high.privateDirtyKb, m.privateDirtyKb)};
    }
    std::printf("  %s (n=%zu)\n", qPrintable(name), samples.size());
    printMemory(qPrintable(name + QStringLiteral("-mean")), mean);
    printMemory(qPrintable(name + QStringLiteral("-min")), low);
    printMemory(qPrintable(name + QStringLiteral("-max")), high);
}

// Another tray program on the same display, as a user starts it; ended when
// it goes out of scope.
struct Peer {
    QProcess process;
    bool start(const QString& program) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        process.setProcessEnvironment(env);
        process.start(program, {});
        return process.waitForStarted(5000);
    }
    ~Peer() {
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(1000);
    }
};

}  // namespace corvane::bench
