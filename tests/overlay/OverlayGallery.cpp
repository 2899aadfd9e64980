// Renders the overlay in each of its stages, and the tip pill, in the light
// and the dark look, to PNG files: quillory-overlay-gallery <folder>.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>

#include <functional>

#include "GalleryApp.h"
#include "core/Scheduler.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/OverlayPanel.h"
#include "overlay/TipWindowController.h"

using namespace corvane;
using Stage = OverlayViewModel::ImproveStage;
using Kind = OverlayViewModel::LoadingKind;

namespace {

// Must run before a look's windows are made. QApplication takes ownership of the new style and
// drops the former one. Naming Fusion keeps the pictures independent of the desktop's own style,
// and the events are processed so that the change has reached the application before anything is
// drawn.
void applyLook(bool dark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    AppearancePreference::apply(dark ? AppearancePreference::Dark : AppearancePreference::Light);
    QApplication::processEvents();
}

// The panel over a desktop-like backdrop, so the transparent band shows.
QImage onBackdrop(QWidget* window, bool dark) {
    const QImage shot = window->grab().toImage();
    QImage out(shot.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // The colours run from the top edge to the bottom one. In the light look the middle row comes
    // out near (173, 185, 204), halfway between the two stops.
    QLinearGradient g(0, 0, 0, out.height());
    g.setColorAt(0, dark ? QColor(58, 62, 74) : QColor(196, 206, 222));
    g.setColorAt(1, dark ? QColor(24, 26, 32) : QColor(150, 164, 186));
    p.fillRect(out.rect(), g);
    // Drawn last, over the gradient, which stays visible wherever the window left its pixels
    // transparent.
    p.drawImage(0, 0, shot);
    return out;
}

// Called without arguments it carries no explanation, as in the plain ready and refining shots.
// The shots about explanations pass one in.
ImprovementResult result(std::optional<Explanation> explanation = std::nullopt, bool withIntent = true) {
    return ImprovementResult{withIntent ? QStringLiteral("Writing.Email") : QString(),
                             QStringLiteral("Write a friendly follow-up e-mail to Dana thanking her for Tuesday's design review. "
                                            "Summarise the three decisions we made, list the two open questions with owners, "
                                            "and propose a 30-minute check-in next week. Keep it under 150 words."),
                             0.91, true, std::move(explanation)};
}

// Three changes, so the opened explanation is pictured as a list rather than as a single entry.
Explanation explanation() {
    return Explanation{{ExplanationChange{QStringLiteral("Named the audience and tone"),
                                          QStringLiteral("A friendly register for a colleague sets the voice of the reply.")},
                        ExplanationChange{QStringLiteral("Listed what to include"),
                                          QStringLiteral("Decisions, open questions and a next step give the e-mail a clear shape.")},
                        ExplanationChange{QStringLiteral("Added a length limit"), QStringLiteral("Short follow-ups get read.")}}};
}

// One picture: setUp runs once the panel is shown and gets its model, its view and the driven
// clock. The input is the text the panel opens on, and a shot names its own only to replace the
// default.
struct Shot {
    QString name;
    std::function<void(OverlayViewModel*, OverlayView*, ManualScheduler&)> setUp;
    QString input = QStringLiteral("write dana a follow up about tuesdays review, decisions + open qs, suggest a checkin");
};

}  // namespace

// For each look, each shot gets a clock, a controller and a model of its own, so nothing carries
// over from one picture to the next. The tip pill follows once per look.
int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, QStringLiteral("overlay-gallery"));
    const QString folder = gallery.folder();
    OverlayChime::instance().setOutputEnabled(false);
    // Pinned, so the pictures do not depend on the motion setting of the desktop they are made on.
    OverlayDesktop::setReduceMotionOverride(false);

    const auto failed = [](ImprovementError e) {
        // The error is captured by value because the returned function runs long after this call
        // has ended; a reference to the parameter would dangle by then.
        return [e](OverlayViewModel* m, OverlayView*, ManualScheduler&) { m->setImproveStage(Stage::failed(e)); };
    };
    // Time advanced in a setUp adds to the 1.2 seconds the main loop advances afterwards, so the
    // first shot is taken at 1.7 seconds.
    const QList<Shot> shots = {
        {QStringLiteral("loading-improving"), [](OverlayViewModel*, OverlayView*, ManualScheduler& s) { s.advance(0.5); }},
        {QStringLiteral("loading-transform"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler& s) {
             // No stage is set here: the model stays in the one it starts in, and only the name
             // changes.
             m->setTransformName(QStringLiteral("Summarise"));
             s.advance(0.5);
         }},
        {QStringLiteral("loading-refine"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler& s) {
             m->setImproveStage(Stage::loading(Kind::submittingRefine));
             s.advance(0.6);
         }},
        {QStringLiteral("ready"), [](OverlayViewModel* m, OverlayView*, ManualScheduler&) { m->setImproveStage(Stage::ready(result(), false)); }},
        {QStringLiteral("ready-cached-explanation-closed"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler&) { m->setImproveStage(Stage::ready(result(explanation()), true)); }},
        {QStringLiteral("ready-explanation-open"),
         [](OverlayViewModel* m, OverlayView* v, ManualScheduler& s) {
             m->setImproveStage(Stage::ready(result(explanation()), false));
             // Gives the ready stage a second of its own before the explanation is toggled. The
             // opening then has the main loop's 1.2 seconds to run.
             s.advance(1);
             v->toggleExplanation();
         }},
        {QStringLiteral("refining"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler& s) {
             m->setImproveStage(Stage::ready(result(), false));
             s.advance(1);
             // This shot sets its stages by hand, so the result being refined is recorded by hand
             // too, before the refining stage replaces the ready one.
             m->setLastReady(OverlayViewModel::ReadyPair{result(), false});
             m->setImproveStage(Stage::refining());
             s.advance(1);
             m->setImproveInstruction(QStringLiteral("Make it warmer and mention the prototype demo."));
         }},
        {QStringLiteral("refined"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler&) {
             m->setImproveStage(Stage::refined(result().improvedPrompt + QStringLiteral(" Mention the prototype demo warmly."), explanation()));
         }},
        {QStringLiteral("failed-sign-in"), failed(ImprovementError::notSignedIn())},
        {QStringLiteral("failed-rate-limit-429"), failed(ImprovementError::server(429))},
        {QStringLiteral("failed-server"), failed(ImprovementError::server(503, QStringLiteral("The improver is busy right now.")))},
        {QStringLiteral("failed-timeout"), failed(ImprovementError::timeout())},
        {QStringLiteral("failed-accessibility"), failed(ImprovementError::accessibilityDenied()), QString()},
        {QStringLiteral("failed-generic"), failed(ImprovementError::server(-1))},
        {QStringLiteral("failed-nothing-selected"), failed(ImprovementError::noTextSelected()), QString()},
        {QStringLiteral("rate-limited"),
         [](OverlayViewModel* m, OverlayView*, ManualScheduler&) {
             m->setImproveStage(Stage::rateLimited(QStringLiteral("You've reached the hourly limit for your plan."), 125));
         }},
    };

    int written = 0;
    for (const bool dark : {false, true}) {
        applyLook(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot& shot : shots) {
            // Declared before the controller so that it is in place when the controller starts its
            // timers and, as locals are destroyed in reverse order, still there when the
            // controller goes.
            ScopedManualScheduler clock;
            OverlayWindowController controller;
            auto* model = new OverlayViewModel(shot.input);
            // The callbacks do nothing, since no shot presses a button.
            controller.showOverlay(model, [](const QString&) {}, [] {}, [] {}, [] {}, [] {});
            // Lets the events of showing the panel arrive before setUp changes its stage.
            QApplication::processEvents();
            shot.setUp(model, controller.hostingView(), clock.scheduler);
            // Moves the animations that setUp started onwards without waiting in real time. The
            // events processed next deliver the layout and paint work this queued, which the grab
            // needs.
            clock.scheduler.advance(1.2);
            QApplication::processEvents();
            const QString path = QStringLiteral("%1/overlay-%2-%3.png").arg(folder, shot.name, look);
            // A picture that cannot be saved is left out of the count, and the run goes on with
            // the next one.
            if (onBackdrop(controller.panel(), dark).save(path)) ++written;
        }
        // The shots' clocks ended with their loop passes, so the tip needs one of its own, again
        // made before the controller that uses it.
        ScopedManualScheduler clock;
        TipWindowController tip;
        tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text in the terminal first, then try again"));
        clock.scheduler.advance(1.2);
        QApplication::processEvents();
        if (onBackdrop(tip.panel(), dark).save(QStringLiteral("%1/tip-%2.png").arg(folder, look))) ++written;
    }
    std::printf("wrote %d pictures to %s\n", written, qPrintable(folder));
    // A full run writes 34 pictures: 16 shots and one tip in each of the two looks. The exit code
    // reports failure only when none was written, so a partial run shows in the printed count
    // alone.
    return written > 0 ? 0 : 1;
}
