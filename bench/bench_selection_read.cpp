// Selection read from the helper target application over AT-SPI: through the
// focus tracker (the capture's path) against a full walk of the application's
// tree for the focused element. Run it on an X display with an AT-SPI bus
// (for example inside scripts/test.sh's session); prints median and p95.
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "capture/AccessibilityCapture.h"
#include "capture/AttachmentDetection.h"
#include "platform/AccessibilityFocusTracker.h"
#include "platform/AtspiSession.h"

using namespace corvane;

namespace {

// Milliseconds per read, taken from the sorted samples of one measure() call.
struct Figures {
    double median;
    double p95;
};

// Times each read on its own and summarises the samples. A failed read is reported on stderr but
// its time still counts, so failures printed there put the figures in doubt. At least one run is
// needed, since the summary indexes into the samples.
Figures measure(int runs, const std::function<bool()>& read) {
    std::vector<double> ms;
    ms.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = read();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!ok) std::fprintf(stderr, "read %d failed\n", i);
        // Handles queued events between reads, after the sample is taken, so their cost stays out
        // of the figures.
        QCoreApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    // With 200 samples these are the sorted entries 100 and 190. With 2 samples both are entry 1,
    // the slower read.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.95))]};
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because Qt reads its environment while starting up.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qputenv("QT_LOGGING_RULES", "com.corvane.*.debug=false");
    QApplication app(argc, argv);
    // The floor of 10 also covers a non-numeric argument, which atoi turns into 0, and leaves the
    // attachment walk, run a quarter as often, at least 2 samples.
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    if (!platform::AtspiSession::ensure()) {
        std::fprintf(stderr, "no AT-SPI bus\n");
        return 1;
    }
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    tracker.start();

    test::TargetAppProcess target;
    if (!target.start() || !target.activate()) {
        std::fprintf(stderr, "target application did not come up\n");
        return 1;
    }
    target.focus(QStringLiteral("single"));
    target.setText(QStringLiteral("single"), QStringLiteral("the quick brown fox jumps over the lazy dog"));
    // Eleven characters from offset 4 are "quick brown", the text the selection reads are compared
    // with.
    target.select(QStringLiteral("single"), 4, 11);
    // Let the focus event arrive.
    test::waitUntil([&] { return !tracker.lastReported().isNull(); }, 3000);
    const qint64 pid = target.pid();
    const QString expected = QStringLiteral("quick brown");

    const Figures tracked = measure(runs, [&] {
        const platform::AccessibilityElement element = tracker.focusedElement(pid);
        return element.selectedText() == expected;
    });
    const Figures walked = measure(runs, [&] {
        const platform::AccessibilityElement element = platform::AccessibilityFocusTracker::findFocusedByWalk(pid);
        return element.selectedText() == expected;
    });
    // Takes no process id, unlike the two reads above, so the target must still be the active
    // application here.
    const Figures capture = measure(runs, [&] {
        const auto captured = captureAccessibilitySelection();
        return captured && captured->text == expected;
    });

    const platform::AccessibilityElement focused = tracker.focusedElement(pid);
    // Succeeds when no attachment is found, as the target shows plain text; 200 runs give 50
    // samples here.
    const Figures attachments = measure(runs / 4, [&] { return Attachments::detectAttachments(focused).isEmpty(); });
    const Figures application = measure(runs, [&] { return frontmostSourceApplication().processId == pid; });

    std::printf("selection read from the target application, %d runs each (ms)\n", runs);
    std::printf("  focus tracker + selected text:      median %.3f  p95 %.3f\n", tracked.median, tracked.p95);
    std::printf("  full tree walk + selected text:     median %.3f  p95 %.3f\n", walked.median, walked.p95);
    std::printf("  whole capture (attachments, app):   median %.3f  p95 %.3f\n", capture.median, capture.p95);
    std::printf("  of which the attachment walk:       median %.3f  p95 %.3f\n", attachments.median, attachments.p95);
    std::printf("  of which the frontmost application: median %.3f  p95 %.3f\n", application.median, application.p95);
    return 0;
}
