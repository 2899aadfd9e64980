/*
 * Checks the overlay's window as a whole, and the tip pill's: placement on two screens, height per
 * stage, dragging and resizing, focus, chimes, failure cards, lifetime and colours. The usual path
 * is to show an overlay, set a stage on its model and settle; the view then works out a slab
 * height and the controller fits the panel to it, keeping the bottom edge in place. The panel is
 * 120 points taller than the slab because of the band above it, which is why that number recurs.
 * Pointer position, clock and desktop calls are driven or recorded by the fixture, so results can
 * be compared as exact numbers.
 */
#include <QMouseEvent>
#include <QTest>

#include <cmath>

#include "OverlayTestSupport.h"
#include "core/Log.h"
#include "design/AppearancePreference.h"
#include "overlay/ExplanationDisclosure.h"
#include "overlay/FailureCard.h"
#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlaySlabMetrics.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/PromptEditor.h"
#include "overlay/RefineInstructionField.h"
#include "overlay/TipPillView.h"
#include "overlay/TipWindowController.h"

#include <QLabel>

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;
using Kind = OverlayViewModel::LoadingKind;

namespace {
class OverlayWindow : public OverlayFixture {};

// Text height at the font size of 14 and the width of 600 points, 40 less than the panel's 640.
// The expected heights are built from this measurement because they depend on the fonts installed.
double measured(const QString& text) {
    return slab_metrics::measureTextHeight(text, overlay_style::systemFont(14), 600);
}
}  // namespace

TEST_F(OverlayWindow, OpensOnThePointersScreenAndFollowsTheSlabHeight) {
    // The right-hand screen starts at x = 1600 and is 1280 wide and 800 high, so the panel's
    // centre belongs at 1600 + 640 = 2240.
    QCursor::setPos(2000, 300);  // the right-hand screen
    show(QStringLiteral("short"));
    const QRect frame = controller->panel()->geometry();
    EXPECT_EQ(frame.width(), 640);
    EXPECT_EQ(frame.x() + frame.width() / 2, 1600 + 640);
    // A one-line loading subtitle gives the 100-point loading floor.
    EXPECT_EQ(view()->slabHeight(), 100);
    EXPECT_EQ(frame.height(), 100 + 120);
    // QRect::bottom() is top + height - 1, hence the + 1 to get the real edge. It lies at 720,
    // which is 80 points above the bottom of the 800-point screen.
    EXPECT_EQ(frame.bottom() + 1, 800 - 80);
    EXPECT_EQ(desktop.activations, 1);

    // The primary screen when the pointer is there.
    QCursor::setPos(300, 300);
    controller->hideOverlay();
    show();
    // Half the panel's width added to its left edge gives its centre, 800 on the 1600-point
    // primary screen, so the panel starts at x = 480.
    EXPECT_EQ(controller->panel()->x() + 320, 800);
    EXPECT_EQ(controller->panel()->geometry().bottom() + 1, 1000 - 80);
}

TEST_F(OverlayWindow, HeightsPerStage) {
    // One space between two long runs of letters makes the subtitle wrap, which takes the slab
    // above its loading floor.
    OverlayViewModel* model = show(QString(200, QLatin1Char('w')) + QStringLiteral(" ") + QString(300, QLatin1Char('x')));
    // A wrapping loading subtitle: min(112, ceil(text)) + 80.
    const double subtitle = measured(overlay_text::loadingSubtitle(Kind::improving, model->input()));
    // A text 50 points high would give 50 + 80 = 130. One of 150 is held at 112 and gives 192, and
    // anything up to 20 ends at the floor of 100.
    EXPECT_EQ(view()->slabHeight(), std::max(100.0, std::min(112.0, std::ceil(subtitle)) + 80));

    // Ready without explanation and an empty prompt: 144 + 44.
    model->setImproveStage(Stage::ready(sampleResult(QString()), false));
    settle();
    EXPECT_EQ(view()->slabHeight(), 188);
    EXPECT_EQ(controller->panel()->height(), 188 + 120);

    // Refining is always 228.
    model->setImproveStage(Stage::refining());
    settle();
    EXPECT_EQ(view()->slabHeight(), 228);
    // Five hundred characters need far more than one line, yet the slab must not grow with them in
    // this stage.
    view()->refineField()->setPlainText(QString(500, QLatin1Char('y')));
    settle();
    EXPECT_EQ(view()->slabHeight(), 228);

    // A failed overlay: 166 + the message height, at least 160.
    model->setImproveStage(Stage::failed(ImprovementError::timeout()));
    settle();
    // The failure message is measured in the brand font, not the system font that the helper above
    // uses.
    const double message = slab_metrics::measureTextHeight(userMessage(ImprovementError::timeout()), overlay_style::brandFont(14), 600);
    // At least 166 + the message; never shorter than its card needs (the message is never cut).
    EXPECT_GE(view()->slabHeight(), std::max(160.0, 166 + message) - 0.01);
    // The card's own needs may push the slab above 166 + message, so an exact value can't be
    // expected; the 60 points of slack catch a card that grows out of proportion.
    EXPECT_LE(view()->slabHeight(), 166 + message + 60);
    // The slab height may be fractional, but a window has whole points, so the panel takes the
    // floor and then adds the band: 220.4 would give 220 + 120 = 340.
    EXPECT_EQ(controller->panel()->height(), int(std::floor(view()->slabHeight())) + 120);

    // A very long result is capped by the screen: floor(0.8 * 1000).
    QString longText;
    for (int i = 0; i < 120; ++i) longText += QStringLiteral("line %1\n").arg(i);
    model->setImproveStage(Stage::ready(sampleResult(longText), false));
    settle();
    EXPECT_EQ(view()->slabHeight(), 800);
    EXPECT_EQ(controller->panel()->height(), 920);
}

TEST_F(OverlayWindow, ExplanationOpensAndClosesTheSlab) {
    const Explanation why{{ExplanationChange{QStringLiteral("Added a goal"), QStringLiteral("The model needs a target.")},
                           ExplanationChange{QStringLiteral("Named the format"), QStringLiteral("So the answer is a list.")}}};
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("One line."), why), false));
    settle();
    const double closed = view()->slabHeight();
    // With the list closed, a one-line result gives 175 + 44 = 219. This value is kept to show
    // that opening and closing leads back to exactly the same height.
    EXPECT_EQ(closed, 175 + 44);
    ASSERT_NE(view()->disclosure(), nullptr);
    // The list widget exists while closed and is merely hidden, so it can be asked about its
    // visibility here.
    EXPECT_FALSE(view()->disclosure()->changeList()->isVisible());
    view()->toggleExplanation();
    settle();
    EXPECT_TRUE(view()->explanationOpen());
    EXPECT_GT(view()->measuredRationaleHeight(), 20);
    // Opening adds a gap of 8 and the measured list to the closed height. The tolerance of just
    // over one point allows for rounding to whole points.
    EXPECT_NEAR(view()->slabHeight(), 175 + 8 + view()->measuredRationaleHeight() + 44, 1.01);
    // Service texts are plain text.
    for (QLabel* label : view()->disclosure()->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    view()->toggleExplanation();
    settle();
    EXPECT_EQ(view()->slabHeight(), closed);

    // A stage change closes the list.
    view()->toggleExplanation();
    // The list is open when the stage changes, so the check below shows that the change itself
    // closed it.
    model->setImproveStage(Stage::failed(ImprovementError::server(500)));
    settle();
    EXPECT_FALSE(view()->explanationOpen());
}

TEST_F(OverlayWindow, SmallHeightChangesAreNotReported) {
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::refining());
    settle();
    const int before = controller->panel()->height();
    // The refining slab is 228 high and floor(228.6) is 228 too, so the panel stays as it is. The
    // 229.2 below has the floor 229 and makes the window one point taller, upwards, as its bottom
    // edge stays.
    controller->applySlabHeight(228.6);  // floor equals the window's slab
    EXPECT_EQ(controller->panel()->height(), before);
    const int bottom = controller->panel()->geometry().bottom();
    controller->applySlabHeight(229.2);
    EXPECT_EQ(controller->panel()->height(), 229 + 120);
    EXPECT_EQ(controller->panel()->geometry().bottom(), bottom);
}

TEST_F(OverlayWindow, StageChangesCopyTheResultFocusAndChimeOnce) {
    // The chime object is shared by the whole process and may already have played in other tests,
    // so everything below is counted from this starting value.
    const int chimes = OverlayChime::instance().playCount();
    OverlayViewModel* model = show();
    // A cached result neither chimes nor counts as the chime.
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("cached")), true));
    settle();
    EXPECT_EQ(OverlayChime::instance().playCount(), chimes);
    EXPECT_EQ(model->editedImprovedPrompt(), QStringLiteral("cached"));
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("fresh")), false));
    settle();
    EXPECT_EQ(OverlayChime::instance().playCount(), chimes + 1);
    EXPECT_EQ(model->editedImprovedPrompt(), QStringLiteral("fresh"));
    EXPECT_EQ(view()->promptEditor()->toPlainText(), QStringLiteral("fresh"));
    EXPECT_TRUE(view()->promptEditor()->hasFocus());
    // Refining and back: no second chime; the editor text is reset.
    view()->promptEditor()->setPlainText(QStringLiteral("edited"));
    // Set by hand because going back needs a kept result; without one, Back leaves the stage at
    // refining.
    model->setLastReady(OverlayViewModel::ReadyPair{sampleResult(QStringLiteral("fresh")), false});
    model->setImproveStage(Stage::refining());
    settle();
    EXPECT_TRUE(view()->refineField()->hasFocus());
    view()->backToImproved();
    settle();
    EXPECT_EQ(OverlayChime::instance().playCount(), chimes + 1);
    // The word "edited" typed before refining is gone: returning to the result fills the editor
    // from the result again.
    EXPECT_EQ(model->editedImprovedPrompt(), QStringLiteral("fresh"));
    // The first refined result chimes even after the ready one, a second does not.
    model->setImproveStage(Stage::refined(QStringLiteral("refined"), std::nullopt));
    settle();
    model->setImproveStage(Stage::refined(QStringLiteral("refined again"), std::nullopt));
    settle();
    // Two chimes in all for this overlay: one for the first fresh ready result and one for the
    // first refined result. The cached result, the return from refining and the second refined
    // result add none.
    EXPECT_EQ(OverlayChime::instance().playCount(), chimes + 2);
}

TEST_F(OverlayWindow, ArcLoaderRunsOnlyForTheFirstLoadingStage) {
    OverlayViewModel* model = show();
    ASSERT_TRUE(view()->showsLoader());
    model->setImproveStage(Stage::ready(sampleResult(), false));
    // The loader doesn't vanish with its stage. At 0.1 s it is still on its way out with the morph
    // under way, and at 0.1 + 0.13 = 0.23 s it is gone and the morph stands at 1.
    clock.scheduler.advance(0.1);
    EXPECT_TRUE(view()->showsLoader());
    EXPECT_GT(view()->loaderMorph(), 0);
    clock.scheduler.advance(0.13);
    EXPECT_FALSE(view()->showsLoader());
    EXPECT_EQ(view()->loaderMorph(), 1);
    // A second loading stage in the same overlay shows its title text instead of bringing the
    // loader back.
    model->setImproveStage(Stage::loading(Kind::improving));
    settle();
    EXPECT_FALSE(view()->showsLoader());
    EXPECT_NE(view()->loadingTitle(), nullptr);
}

TEST_F(OverlayWindow, FailureCardsShowPlainServiceText) {
    OverlayViewModel* model = show();
    // Qt labels guess the format by default and would render this as bold text and a link. The
    // checks want the tags shown as typed, and the plain format set explicitly.
    const QString markup = QStringLiteral("<b>bold</b> <a href='x'>link</a>");
    model->setImproveStage(Stage::failed(ImprovementError::server(503, markup)));
    settle();
    ASSERT_NE(view()->failureCard(), nullptr);
    EXPECT_EQ(view()->failureCard()->messageLabel()->text(), markup);
    EXPECT_EQ(view()->failureCard()->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view()->failureCard()->badgeLabel()->text(), QStringLiteral("Server error"));
    EXPECT_EQ(view()->titleText(), QStringLiteral("Couldn't improve"));

    model->setImproveStage(Stage::rateLimited(markup, 61));
    settle();
    ASSERT_NE(view()->failureCard()->waitLabel(), nullptr);
    // The wait is split into minutes and seconds: 61 s is one minute and one second.
    EXPECT_EQ(view()->failureCard()->waitLabel()->text(), QStringLiteral("Try again in 1m 1s."));
    EXPECT_EQ(view()->failureCard()->badgeLabel()->text(), QStringLiteral("Rate limited"));
    EXPECT_EQ(view()->failureCard()->messageLabel()->textFormat(), Qt::PlainText);
    ASSERT_EQ(view()->actionButtons().size(), 1);
    // With no wait time given there is no wait label at all, rather than an empty one, so callers
    // must allow for null.
    model->setImproveStage(Stage::rateLimited(QStringLiteral("Slow down"), std::nullopt));
    settle();
    EXPECT_EQ(view()->failureCard()->waitLabel(), nullptr);

    // The header's service texts: intent chip and transform title are plain too.
    model->setImproveStage(Stage::ready(ImprovementResult{QStringLiteral("<i>Coding</i>.Debugging"), QStringLiteral("p"), 1, false, std::nullopt}, false));
    settle();
    // The intent is split at the dot and joined again with a middle dot, while the markup inside
    // it stays visible as text. The loop below then covers every label in the view, not just the
    // ones named here.
    EXPECT_EQ(view()->intentChipText(), QStringLiteral("<i>Coding</i> · Debugging"));
    for (QLabel* label : view()->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST_F(OverlayWindow, FailureCardTextsAreNeverCut) {
    const QString longMessage = QStringLiteral("The improver could not finish this request because the service is being updated; "
                                               "your selection was kept, so try again in a minute or two.");
    // Short and long messages, with and without a wait line, because each changes how much height
    // the card needs. All of them run through one overlay, so the slab must also adapt from one
    // card to the next.
    const struct {
        const char* name;
        Stage stage;
    } cases[] = {
        {"rate limited, wait line", Stage::rateLimited(QStringLiteral("You've reached the hourly limit for your plan."), 125)},
        {"rate limited, long", Stage::rateLimited(longMessage, 61)},
        {"server, short", Stage::failed(ImprovementError::server(503, QStringLiteral("Busy, hold on.")))},
        {"server, long", Stage::failed(ImprovementError::server(503, longMessage))},
        {"not signed in", Stage::failed(ImprovementError::notSignedIn())},
        {"429", Stage::failed(ImprovementError::server(429))},
    };
    OverlayViewModel* model = show();
    for (const auto& c : cases) {
        model->setImproveStage(c.stage);
        settle();
        ASSERT_NE(view()->failureCard(), nullptr) << c.name;
        for (QLabel* label : {view()->failureCard()->messageLabel(), view()->failureCard()->waitLabel()}) {
            // The wait label is null for failures without a wait time; the message label is still
            // checked.
            if (!label) continue;
            // Every line, descenders included, fits the label, and the label fits the slab.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << c.name << ": " << label->text().toStdString();
            // A label's geometry is relative to its own parent, so its corner is mapped into slab
            // coordinates before it can be compared with the slab's rectangle.
            const QRect inSlab(label->mapTo(view()->slab(), QPoint(0, 0)), label->size());
            EXPECT_TRUE(view()->slab()->rect().contains(inSlab)) << c.name;
        }
    }
}

TEST_F(OverlayWindow, CancelHandsTheKeyboardBackAcceptDoesNot) {
    // Stands for the window that is active when the overlay opens. Only the same id coming back
    // below matters, not its value.
    desktop.active = 0x4200007;
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(sampleResult(), false));
    settle();
    press(view(), Qt::Key_Escape);
    EXPECT_FALSE(controller->isShown());
    ASSERT_EQ(desktop.handedBack.size(), 1u);
    EXPECT_EQ(desktop.handedBack[0], 0x4200007u);

    // Accept re-activates the source itself: no hand-back here.
    model = show();
    model->setImproveStage(Stage::ready(sampleResult(), false));
    settle();
    press(view()->promptEditor(), Qt::Key_Return);
    EXPECT_FALSE(controller->isShown());
    // The list keeps the entry from the cancel above, so a size still at 1 means that the accept
    // added none.
    EXPECT_EQ(desktop.handedBack.size(), 1u);
}

TEST_F(OverlayWindow, InputRegionLeavesTheBandClickThrough) {
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::refining());
    settle();
    const QSize size = controller->panel()->size();
    // The region starts at 112 because the lowest 8 points of the 120-point band belong to the
    // resize handles. For the refining slab that is a window of 348 with the bottom 236 taking
    // input.
    EXPECT_EQ(desktop.lastInputRegion.boundingRect(), QRect(0, 112, size.width(), size.height() - 112));
}

namespace {

// The slab's drag handle: the header the user grabs to move the panel.
QWidget* dragHandle(OverlayView* view) {
    // Picks the first visible widget with an open-hand cursor. The attribute test is needed
    // because a widget without a cursor of its own reports its parent's, so children of the handle
    // would match as well.
    for (auto* w : view->findChildren<QWidget*>())
        if (w->isVisible() && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::OpenHandCursor) return w;
    return nullptr;
}

// Drags the panel by its handle so that its top-left corner ends at `topLeft`.
void dragPanelTo(OverlayView* view, const QPoint& topLeft) {
    QWidget* handle = dragHandle(view);
    // In a helper, a failed assertion returns from the helper alone; the calling test goes on and
    // fails at its own checks.
    ASSERT_NE(handle, nullptr);
    const QPoint local = handle->rect().center();
    const QPoint global = handle->mapToGlobal(local);
    // The pointer travels as far as the panel should. To bring a panel from x = 480 to x = 100, it
    // ends 380 points left of where it pressed, and the grabbed spot stays under it.
    const QPoint target = global + (topLeft - handle->window()->pos());
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &down);
    // A move names no button of its own but reports the left one as held, which marks it as a
    // drag. The local position stays that of the press, so the distance is found only in the
    // global one.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(target), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local), QPointF(target), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &up);
    QApplication::processEvents();
}

}  // namespace

TEST_F(OverlayWindow, RemembersTheDraggedFrameAndClampsIt) {
    show();
    dragPanelTo(view(), QPoint(100, 200));
    // Asserted first because the frame is optional, and reading it below is valid only once the
    // drag has stored one.
    ASSERT_TRUE(controller->userFrame());
    EXPECT_EQ(controller->userFrame()->topLeft(), QPoint(100, 200));
    controller->hideOverlay();
    // The pointer now sits on the other screen, where a panel without a remembered frame would
    // open. The dragged position has to win over it.
    QCursor::setPos(2000, 300);  // another screen: the panel opens where it was dragged
    show();
    EXPECT_EQ(controller->panel()->pos(), QPoint(100, 200));

    // Dragged off the right edge: 80 points of the slab stay on screen.
    dragPanelTo(view(), QPoint(2870, 200));
    // The right-hand screen ends at 1600 + 1280 = 2880. Dropped at x = 2870, the panel would show
    // a strip of 10 points, so it is moved back to 2800.
    EXPECT_EQ(controller->panel()->x(), 2880 - 80);
}

TEST_F(OverlayWindow, AMoveNotMadeWithTheHandleIsNotRemembered) {
    // The window manager placing or nudging the panel (here: to the left
    // edge) is no choice of the user's; every show places it afresh.
    show();
    const QPoint placed = controller->panel()->pos();
    // Moves the window directly, with no mouse events on the handle, so the controller sees a new
    // position but no drag. It must not store it as the user's frame.
    controller->panel()->move(0, placed.y());
    QApplication::processEvents();
    EXPECT_FALSE(controller->userFrame());
    controller->hideOverlay();
    show();
    EXPECT_EQ(controller->panel()->pos(), placed);
}

TEST_F(OverlayWindow, TheHeightFollowsTheContentFromThePlacedFrameNotALateReport) {
    // While the window manager takes a newly shown panel in, the window can
    // report a frame it has not placed yet; a quick answer's height change
    // then still keeps the slab's bottom centre where the panel was placed.
    show();
    const QRect placed = controller->panel()->geometry();
    // Plays the part of the late report: the window now says it is at the screen's corner,
    // although the controller placed it elsewhere.
    controller->panel()->move(0, 0);
    QApplication::processEvents();
    // Takes the slab's present height, the window less its band, and adds 57. The result must grow
    // upwards from the placed frame, with its x and bottom edge, and not from the corner.
    controller->applySlabHeight(placed.height() - 120 + 57.0);
    const QRect grown = controller->panel()->geometry();
    EXPECT_EQ(grown.height(), placed.height() + 57);
    EXPECT_EQ(grown.x(), placed.x());
    EXPECT_EQ(grown.bottom(), placed.bottom());
}

TEST_F(OverlayWindow, ResizeDragKeepsItsHeightForLaterOverlays) {
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::failed(ImprovementError::timeout()));
    settle();
    // Before any resize the minimum follows the reported height outside ready.
    EXPECT_EQ(controller->resizeHandleOverlay()->minimumSlabHeight(), std::max(160.0, std::floor(view()->slabHeight())));
    model->setImproveStage(Stage::ready(sampleResult(), false));
    settle();
    EXPECT_EQ(controller->resizeHandleOverlay()->minimumSlabHeight(), 160);

    // Drag the top edge 90 points up through the handle view.
    auto* handles = controller->resizeHandleOverlay();
    const QRect start = controller->panel()->geometry();
    // The middle of the slab's top edge: x is half of 640 and y is the 120 points of the band,
    // which falls into the top resize zone.
    const QPoint local(320, 120);
    const QPointF global = QPointF(start.topLeft() + local);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(local), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the handle overlay, which tells the zone from the local point. The resizing
    // flag must hold from this press until the release.
    QApplication::sendEvent(handles, &down);
    EXPECT_TRUE(controller->layout()->isInteractivelyResizing());
    QMouseEvent move(QEvent::MouseMove, QPointF(local.x(), local.y() - 90), global - QPointF(0, 90), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handles, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(local.x(), local.y() - 90), global - QPointF(0, 90), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handles, &up);
    EXPECT_FALSE(controller->layout()->isInteractivelyResizing());
    const QRect resized = controller->panel()->geometry();
    EXPECT_EQ(resized.height(), start.height() + 90);
    EXPECT_EQ(resized.bottom(), start.bottom());
    ASSERT_TRUE(controller->layout()->manualHeight());
    // What is kept is the slab's height without the band, so the later overlay can add the band
    // again when it sizes its window.
    EXPECT_EQ(*controller->layout()->manualHeight(), resized.height() - 120);

    // A later overlay keeps that height, in loading too, and reports nothing.
    controller->hideOverlay();
    show();
    // A loading slab with a short subtitle would be 100 high; the height set by the drag overrides
    // that floor.
    EXPECT_EQ(view()->slabHeight(), resized.height() - 120);
    EXPECT_EQ(controller->panel()->height(), resized.height());
    model = controller->currentModel();
    QString longText;
    for (int i = 0; i < 60; ++i) longText += QStringLiteral("line\n");
    // Sixty lines would call for a taller slab, but a manual height switches off following the
    // content.
    model->setImproveStage(Stage::ready(sampleResult(longText), false));
    settle();
    EXPECT_EQ(controller->panel()->height(), resized.height());
}

TEST_F(OverlayWindow, ShowingAgainSwapsTheContentInPlace) {
    OverlayViewModel* first = show(QStringLiteral("first"));
    // These guarded pointers become null when their object is destroyed, which lets the test see
    // the deletion without touching freed memory.
    QPointer<OverlayViewModel> weakFirst(first);
    QPointer<OverlayView> firstView(view());
    OverlayViewModel* second = show(QStringLiteral("second"));
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->currentModel(), second);
    QApplication::processEvents();
    // Objects released with deleteLater wait for a deferred-delete event, which processEvents does
    // not deliver here, so it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstView.isNull());
    EXPECT_TRUE(weakFirst.isNull());
    // Hidden, the panel keeps its last content (and model) until the next show.
    QPointer<OverlayViewModel> weakSecond(second);
    controller->hideOverlay();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(weakSecond.isNull());
    // The model is still alive, yet the controller no longer reports it: a current model exists
    // only while an overlay is shown.
    EXPECT_EQ(controller->currentModel(), nullptr);
}

// Drawn ahead off screen: nothing shows, nothing chimes, the user's sizing
// stays as it was, and the first real panel opens as it always does.
TEST_F(OverlayWindow, WarmingUpDrawsNothingTheUserCanSeeOrHear) {
    const int chimes = OverlayChime::instance().playCount();
    // A width other than the usual 640, so that a warm-up which sized the layout for itself and
    // left it that way would be noticed.
    controller->layout()->setWidth(600);
    const auto manual = controller->layout()->manualHeight();
    controller->prepare();
    controller->warmUp();
    // The second call checks that warming up again changes nothing.
    controller->warmUp();
    QApplication::processEvents();
    EXPECT_TRUE(controller->isWarmedUp());
    EXPECT_FALSE(controller->panel()->isVisible());
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(desktop.activations, 0);
    EXPECT_EQ(OverlayChime::instance().playCount(), chimes);
    EXPECT_EQ(controller->layout()->width(), 600);
    EXPECT_EQ(controller->layout()->manualHeight(), manual);

    controller->layout()->setWidth(640);
    show(QStringLiteral("short"));
    EXPECT_TRUE(controller->panel()->isVisible());
    EXPECT_EQ(view()->slabHeight(), 100);
    EXPECT_EQ(desktop.activations, 1);
    // The drawing made ahead gives way to the real panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Exactly one view is left under the panel, so the one drawn ahead has been deleted and not
    // just hidden behind the real one.
    EXPECT_EQ(controller->panel()->findChildren<OverlayView*>().size(), 1);
}

TEST_F(OverlayWindow, TipPillShowsAtTheBottomAndHidesAfterTheLastCall) {
    TipWindowController tip;
    QCursor::setPos(2000, 300);
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text in the terminal first, then try again"));
    EXPECT_TRUE(tip.isShown());
    const QRect frame = tip.panel()->geometry();
    EXPECT_EQ(frame.size(), QSize(440, 104));
    EXPECT_EQ(frame.x() + frame.width() / 2, 1600 + 640);
    EXPECT_EQ(frame.bottom() + 1, 800 - 80);
    // The tip must not disturb the user's typing: the window refuses focus, lets mouse input
    // through and is shown without being activated.
    EXPECT_TRUE(tip.panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(tip.panel()->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(tip.panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(tip.panel()->isActiveWindow());
    // It rises from 60 points below.
    EXPECT_EQ(tip.pill()->offsetY(), 60);
    clock.scheduler.advance(1.0);
    EXPECT_NEAR(tip.pill()->offsetY(), 0, 0.5);
    // A second call restarts the 2.5 s.
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("again"));
    // The first call came 1.0 s before the second, so its own 2.5 s would have run out 1.5 s after
    // it. Still being shown at 2.0 s proves the restart; 2.49 s and 2.51 s then enclose the new
    // end.
    clock.scheduler.advance(2.0);
    EXPECT_TRUE(tip.isShown());
    clock.scheduler.advance(0.49);
    EXPECT_TRUE(tip.isShown());
    clock.scheduler.advance(0.02);
    EXPECT_FALSE(tip.isShown());

    // A long message is cut to one line.
    tip.showTip(QStringLiteral("text.cursor"), QString(300, QLatin1Char('m')));
    EXPECT_TRUE(tip.pill()->shownMessage().endsWith(QStringLiteral("…")));
    EXPECT_LE(tip.pill()->pillRect().width(), 440);
}

// Each overlay's view and each tip's pill clear their window once it holds
// them, and say so in the log under their tags.
TEST_F(OverlayWindow, OverlayAndTipClearTheirWindowsOnceAndLogIt) {
    // Has to exist before the first show, since the lines it counts are written while the windows
    // are being set up.
    LogCapture logs;
    show(QStringLiteral("short"));
    TipWindowController tip;
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("Highlight text first"));
    // Clearing happens once the window holds the view, which may take several rounds of the event
    // loop after the show.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    for (const QString tag : {QStringLiteral("overlay"), QStringLiteral("TipPill")}) {
        SCOPED_TRACE(tag.toStdString());
        EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("[%1] before: class=").arg(tag), QStringLiteral("window")), 1);
        EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("[%1] after: opaque=false bg=clear").arg(tag), QStringLiteral("window")), 1);
    }
    EXPECT_TRUE(controller->panel()->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(controller->panel()->palette().color(QPalette::Window).alpha(), 0);
    EXPECT_EQ(tip.panel()->palette().color(QPalette::Window).alpha(), 0);

    // A new overlay's view and a new tip's pill do it again for themselves.
    controller->hideOverlay();
    show(QStringLiteral("again"));
    tip.showTip(QStringLiteral("text.cursor"), QStringLiteral("again"));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The capture runs through the whole test, so 2 is the first overlay's line plus the second's.
    // The same holds for the two pills.
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("[overlay] after:"), QStringLiteral("window")), 2);
    EXPECT_EQ(logs.count(Log::Level::Info, QStringLiteral("[TipPill] after:"), QStringLiteral("window")), 2);
}

TEST_F(OverlayWindow, AnOpenOverlayRecoloursItsTextsWhenTheSchemeChanges) {
    AppearancePreference::apply(AppearancePreference::Light);
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::failed(ImprovementError::timeout()));
    settle();
    // Collected once and reused after each switch of scheme. The labels must therefore be
    // recoloured in place; a view that rebuilt them would leave these pointers dangling.
    const QList<QLabel*> labels = view()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    // Lightness runs from 0 to 255, so 128 separates dark text, as the light scheme needs, from
    // the light text of the dark scheme.
    auto lightnessOf = [](QLabel* label) { return label->palette().color(QPalette::WindowText).lightness(); };
    for (QLabel* label : labels) EXPECT_LT(lightnessOf(label), 128) << label->text().toStdString();
    AppearancePreference::apply(AppearancePreference::Dark);
    for (QLabel* label : labels) EXPECT_GT(lightnessOf(label), 128) << label->text().toStdString();
    AppearancePreference::apply(AppearancePreference::Light);
    for (QLabel* label : labels) EXPECT_LT(lightnessOf(label), 128) << label->text().toStdString();
    // The preference applies to the whole application, so it is put back for the tests that run
    // after this one.
    AppearancePreference::apply(AppearancePreference::System);
}
