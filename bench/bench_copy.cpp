// Synthetic copy in the helper target application until our clipboard change
// counter moves, next to xclip setting the clipboard and a second xclip
// reading it back on the same display in the same run. Needs an X display with
// a window manager. Prints medians in milliseconds.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "platform/Clipboard.h"
#include "platform/SyntheticKeys.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

// Takes a copy because it sorts. An even count gives the upper of the two middle values: 1, 2, 3,
// 4 gives 3. No values give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before QApplication is built, because Qt's xcb platform ends the process when it
    // cannot reach a display.
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "bench_copy needs an X display\n");
        return 1;
    }
    // Qt picks its platform while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // The xclip and snapshot parts below run half as many rounds: 60 copies, then 30 of each.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;

    test::TargetAppProcess target;
    if (!target.start() || !target.activate()) {
        std::fprintf(stderr, "the target application did not come up\n");
        return 1;
    }
    target.setText(QStringLiteral("single"), QStringLiteral("the quick brown fox jumps over the lazy dog"));
    // Set once: the copy rounds send the same chord to the same selection, and the change counter,
    // not the text, tells one copy from the next.
    target.select(QStringLiteral("single"), 4, 15);

    auto& clipboard = platform::Clipboard::instance();
    std::vector<double> copy, sendCost;
    QEventLoop loop;
    // Wakes the waits below. They test the counter again after each wake, so a quit alone does not
    // end a round.
    QObject::connect(&clipboard, &platform::Clipboard::changed, &loop, &QEventLoop::quit);
    // The first five rounds warm up and are not recorded: 60 rounds make 65 copies and 60 figures.
    for (int i = 0; i < rounds + 5; ++i) {
        // Read before the keys go out, so the change they cause is always measured against the
        // older count.
        const quint64 before = clipboard.changeCount();
        const auto start = Clock::now();
        platform::SyntheticKeys::sendChord({XK_Control_L}, XK_c);
        const auto sent = Clock::now();
        while (clipboard.changeCount() == before) loop.exec();
        const auto seen = Clock::now();
        if (i >= 5) {
            // Both spans begin at the same start, so the sending cost is already part of the copy
            // time and must not be added to it.
            copy.push_back(ms(start, seen));
            sendCost.push_back(ms(start, sent));
        }
    }

    std::vector<double> xclip;
    for (int i = 0; i < rounds / 2; ++i) {
        const auto start = Clock::now();
        QProcess set;
        set.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-loops"), QStringLiteral("1")});
        set.waitForStarted();
        set.write("the quick brown fox");
        set.waitForBytesWritten(2000);
        // xclip reads its input to the end before it offers the selection, so the channel has to
        // be closed.
        set.closeWriteChannel();
        QProcess read;
        QByteArray got;
        // The reader can run before the setter owns the clipboard and get nothing or older
        // contents, so it is started again until the text matches. Those extra starts count in the
        // round's time, as does starting the setter.
        while (got != "the quick brown fox") {
            read.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                 QStringLiteral("-o")});
            read.waitForFinished(2000);
            got = read.readAllStandardOutput();
        }
        // Taken before waiting for the setter to exit, which keeps that wait out of the figure.
        xclip.push_back(ms(start, Clock::now()));
        set.waitForFinished(2000);
    }

    // The snapshot a capture takes before its copy, of another client's
    // clipboard with text, HTML and a PNG, and putting it back.
    QJsonArray formats;
    for (const auto& [format, bytes] :
         {std::pair<QString, QByteArray>{QStringLiteral("text/plain"), QByteArray("the user's own clipboard")},
          {QStringLiteral("text/html"), QByteArray("<b>the user's own</b> clipboard")},
          {QStringLiteral("image/png"), QByteArray(20000, '\x42')}})
        formats.append(QJsonArray{format, QString::fromLatin1(bytes.toBase64())});
    // The bytes travel as base64 because JSON strings cannot hold arbitrary binary data.
    const QJsonObject setThree{{QStringLiteral("cmd"), QStringLiteral("clipboard-set")}, {QStringLiteral("formats"), formats}};
    std::vector<double> take, restore;
    std::size_t targets = 0;
    for (int i = 0; i < rounds / 2; ++i) {
        // Each round has the target set the clipboard again, since the previous round ended with
        // our own contents on it. Waiting for the counter keeps the target's work out of the read
        // time.
        const quint64 before = clipboard.changeCount();
        target.request(setThree);
        while (clipboard.changeCount() == before) loop.exec();
        const auto start = Clock::now();
        const auto snapshot = test::await(clipboard.read()).contents;
        const auto taken = Clock::now();
        // The restore figure covers this call alone; no other client reads the contents back
        // within it.
        clipboard.setContents(snapshot);
        const auto written = Clock::now();
        targets = snapshot.size();
        take.push_back(ms(start, taken));
        restore.push_back(ms(taken, written));
    }

    // With too few rounds a list stays empty, and its median prints as 0 beside a count of 0.
    std::printf("synthetic Ctrl+C in the target to change seen, %zu copies: median %.2f ms "
                "(of it, sending the keys: median %.3f ms)\n",
                copy.size(), median(copy), median(sendCost));
    std::printf("xclip set then xclip read, %zu rounds: median %.2f ms\n", xclip.size(), median(xclip));
    std::printf("snapshot of another client's clipboard (%zu targets), %zu rounds: median %.2f ms; "
                "serving it again: median %.2f ms\n",
                targets, take.size(), median(take), median(restore));
    return 0;
}
