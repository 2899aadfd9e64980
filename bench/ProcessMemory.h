#pragma once

// Memory of another process as the kernel accounts it, and the tray programs
// it is compared with; shared by the end-to-end and memory runs.
#include <QDir>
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

// The process and every process it started, still running (its helpers).
inline std::vector<qint64> processTree(qint64 pid) {
    std::vector<std::pair<qint64, qint64>> parents;  // (pid, parent)
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) parents.emplace_back(id, fields[1].toLongLong());
    }
    std::vector<qint64> tree{pid};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [id, parent] : parents)
            if (parent == tree[i]) tree.push_back(id);
    return tree;
}

// The sum over a process and its helpers.
inline Memory memoryOfTree(qint64 pid, int* processes = nullptr) {
    Memory sum{0, 0, 0};
    const std::vector<qint64> tree = processTree(pid);
    for (qint64 id : tree) {
        const Memory m = memoryOf(id);
        if (m.pssKb < 0) continue;
        sum.pssKb += m.pssKb;
        sum.privateKb += m.privateKb;
        sum.privateDirtyKb += m.privateDirtyKb;
    }
    if (processes) *processes = int(tree.size());
    return sum;
}

inline void printMemory(const char* name, const Memory& m) {
    std::printf("  %-24s %8.1f PSS MB  %8.1f private MB  %8.1f private-dirty MB\n", name, m.pssKb / 1024.0,
                m.privateKb / 1024.0, m.privateDirtyKb / 1024.0);
}

// The row `name` with the mean of several samples, then the spread of each figure.
inline void printMemorySpread(const QString& name, const std::vector<Memory>& samples) {
    if (samples.empty()) {
        std::printf("  %-24s (none)\n", qPrintable(name));
        return;
    }
    Memory mean{0, 0, 0}, low = samples.front(), high = samples.front();
    for (const Memory& m : samples) {
        mean.pssKb += m.pssKb / double(samples.size());
        mean.privateKb += m.privateKb / double(samples.size());
        mean.privateDirtyKb += m.privateDirtyKb / double(samples.size());
        low = {std::min(low.pssKb, m.pssKb), std::min(low.privateKb, m.privateKb), std::min(low.privateDirtyKb, m.privateDirtyKb)};
        high = {std::max(high.pssKb, m.pssKb), std::max(high.privateKb, m.privateKb), std::max(high.privateDirtyKb, m.privateDirtyKb)};
    }
    printMemory(qPrintable(name), mean);
    std::printf("  %-24s n=%zu; min..max: PSS %.1f..%.1f, private %.1f..%.1f, private dirty %.1f..%.1f MB\n", "", samples.size(),
                low.pssKb / 1024.0, high.pssKb / 1024.0, low.privateKb / 1024.0, high.privateKb / 1024.0,
                low.privateDirtyKb / 1024.0, high.privateDirtyKb / 1024.0);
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
