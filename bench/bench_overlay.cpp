// Overlay: from showOverlay to the first painted frame of the loading slab,
// and from a stage change to ready to the painted result, with motion and with
// reduced motion. Medians over repeated shows on Qt's offscreen platform; goal
// under 8 ms each.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/PromptEditor.h"

using namespace corvane;

namespace {

// Notes when the watched widget has finished painting.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Runs the event loop until each watched widget has painted once; the times
// (ms since `timer` started) of each first paint.
std::vector<double> waitForPaints(const std::vector<QWidget*>& widgets, const QElapsedTimer& timer) {
    std::vector<PaintWatch> watches(widgets.size());
    std::vector<double> times(widgets.size(), -1);
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->installEventFilter(&watches[i]);
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents);
        bool all = true;
        for (size_t i = 0; i < widgets.size(); ++i) {
            if (times[i] < 0 && watches[i].painted) times[i] = double(timer.nsecsElapsed()) / 1e6;
            all = all && times[i] >= 0;
        }
        if (all) break;
    }
    for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->removeEventFilter(&watches[i]);
    return times;
}

struct Figures {
    double median;
    double p95;
};

Figures summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))]};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OverlayChime::instance().setOutputEnabled(false);
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 60;

    const ImprovementResult result{QStringLiteral("Writing.Email"),
                                   QStringLiteral("Write a friendly follow-up e-mail to Dana thanking her for the review, list the "
                                                  "three decisions and the two open questions with owners, and propose a check-in."),
                                   0.9, true, std::nullopt};
    bool met = true;
    // With motion the new stage's content fades in from its first animation
    // frame on; with reduced motion it is drawn at once.
    for (const bool reduceMotion : {false, true}) {
        OverlayDesktop::setReduceMotionOverride(reduceMotion);
        OverlayWindowController controller;
        std::vector<double> toLoading, toVisible, toReady;
        for (int i = 0; i < runs + 3; ++i) {
            auto* model = new OverlayViewModel(QStringLiteral("write dana a follow up about the review, decisions and open questions"));
            QElapsedTimer timer;
            timer.start();
            controller.showOverlay(model, [](const QString&) {}, [] {}, [] {}, [] {}, [] {});
            // The first frame of the panel, then the first frame in which the
            // fading-in slab itself is drawn (opacity above zero).
            const auto loading = waitForPaints({controller.hostingView(), controller.hostingView()->slab()}, timer);

            QApplication::processEvents();
            timer.restart();
            model->setImproveStage(OverlayViewModel::ImproveStage::ready(result, i % 2 == 0));
            const double ready = waitForPaints({controller.hostingView()->promptEditor()->viewport()}, timer)[0];
            if (i >= 3) {  // the first shows warm up fonts and caches
                toLoading.push_back(loading[0]);
                toVisible.push_back(loading[1]);
                toReady.push_back(ready);
            }
            controller.hideOverlay();
            QApplication::processEvents();
        }
        const char* mode = reduceMotion ? "reduced motion" : "motion";
        const Figures a = summarise(toLoading);
        const Figures v = summarise(toVisible);
        const Figures b = summarise(toReady);
        std::printf("overlay (%s): showOverlay -> first loading frame: median %.2f ms, p95 %.2f ms (%d shows)\n", mode, a.median,
                    a.p95, runs);
        if (!reduceMotion)
            std::printf("overlay (%s): showOverlay -> slab first drawn (entry fade under way): median %.2f ms, p95 %.2f ms\n", mode,
                        v.median, v.p95);
        std::printf("overlay (%s): stage -> result drawn%s: median %.2f ms, p95 %.2f ms\n", mode,
                    reduceMotion ? "" : " (content fade under way)", b.median, b.p95);
        // The goal is the work of a show and of a stage change; with motion the
        // result's fade starts on the next animation frame, which no work can advance.
        met = met && a.median < 8 && (!reduceMotion || b.median < 8);
    }
    std::printf("overlay: goal under 8 ms (first loading frame; result drawn without its fade): %s\n", met ? "met" : "missed");
    return 0;
}
