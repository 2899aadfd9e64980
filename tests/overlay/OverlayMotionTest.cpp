// The slab's smaller motions on the driven clock: the stage content's
// scale-and-fade transition, the "What changed?" chevron and the stage icon's
// pulse, each switched off by reduced motion.
#include <QAbstractButton>
#include <QLabel>

#include <cmath>

#include "OverlayTestSupport.h"
#include "overlay/ExplanationDisclosure.h"
#include "overlay/ScaleFadeEffect.h"
#include "overlay/StageIconView.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;

namespace {
class OverlayMotion : public OverlayFixture {
protected:
    // Nine frames of 1/60 s (the clock stops just past the ninth).
    void nineFrames() {
        clock.scheduler.advance(0.155);
        QApplication::processEvents();
    }
};

const Explanation oneChange{{ExplanationChange{QStringLiteral("Added a goal"), QStringLiteral("The model needs a target.")}}};
}  // namespace

TEST_F(OverlayMotion, StageContentScalesAndFadesInWhileTheOldOneFadesOut) {
    OverlayViewModel* model = show();
    // The first content comes with the slab's own entry, not with a transition.
    EXPECT_EQ(view()->contentTransition(), nullptr);
    EXPECT_EQ(view()->outgoingContent(), nullptr);

    model->setImproveStage(Stage::ready(sampleResult(), false));
    ScaleFadeEffect* incoming = view()->contentTransition();
    ASSERT_NE(incoming, nullptr);
    ASSERT_NE(view()->outgoingContent(), nullptr);
    auto* outgoing = qobject_cast<ScaleFadeEffect*>(view()->outgoingContent()->graphicsEffect());
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(incoming->opacity(), 0);
    EXPECT_DOUBLE_EQ(incoming->scale(), 0.98);
    EXPECT_EQ(outgoing->opacity(), 1);
    EXPECT_DOUBLE_EQ(outgoing->scale(), 1.0);
    // The editor is there and has the keyboard at once; only its look moves.
    EXPECT_TRUE(view()->isPromptEditorFocused());

    // 0.15 s into the critically damped spring of response 0.28 s: 84.9 % of the way.
    nineFrames();
    EXPECT_NEAR(incoming->opacity(), 0.849, 0.002);
    EXPECT_NEAR(incoming->scale(), 0.98 + 0.02 * 0.849, 0.0001);
    EXPECT_NEAR(outgoing->opacity(), 0.151, 0.002);
    EXPECT_NEAR(outgoing->scale(), 0.98 + 0.02 * 0.151, 0.0001);

    // Settled: the content is drawn directly again and the old picture is gone.
    settle();
    EXPECT_EQ(view()->contentTransition(), nullptr);
    EXPECT_EQ(view()->stageContent()->graphicsEffect(), nullptr);
    EXPECT_EQ(view()->outgoingContent(), nullptr);

    // A second change during a transition starts over from the content shown now.
    model->setImproveStage(Stage::refining());
    nineFrames();
    model->setImproveStage(Stage::ready(sampleResult(), false));
    ASSERT_NE(view()->contentTransition(), nullptr);
    EXPECT_EQ(view()->contentTransition()->opacity(), 0);
    int pictures = 0;
    for (QLabel* label : view()->outgoingContent()->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<ScaleFadeEffect*>(label->graphicsEffect())) ++pictures;
    EXPECT_EQ(pictures, 1);
    settle();
    EXPECT_EQ(view()->outgoingContent(), nullptr);
}

TEST_F(OverlayMotion, ReducedMotionSwapsContentAtOnceAndStopsThePulse) {
    OverlayDesktop::setReduceMotionOverride(true);
    OverlayViewModel* model = show();
    EXPECT_FALSE(view()->stageIcon()->isPulsing());
    EXPECT_EQ(view()->stageIcon()->currentOpacity(), 1);

    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("One line."), oneChange), false));
    EXPECT_EQ(view()->contentTransition(), nullptr);
    EXPECT_EQ(view()->outgoingContent(), nullptr);
    EXPECT_EQ(view()->stageContent()->graphicsEffect(), nullptr);

    view()->toggleExplanation();
    EXPECT_EQ(view()->disclosure()->chevronAngle(), 90);
}

TEST_F(OverlayMotion, ChevronTurnsWithTheDisclosureSpring) {
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("One line."), oneChange), false));
    settle();
    ExplanationDisclosure* disclosure = view()->disclosure();
    ASSERT_NE(disclosure, nullptr);
    EXPECT_EQ(disclosure->chevronAngle(), 0);

    view()->toggleExplanation();
    EXPECT_TRUE(disclosure->isOpen());  // the list opens at once; the chevron follows
    EXPECT_EQ(disclosure->chevronAngle(), 0);
    // 0.15 s into the spring of response 0.25 s: 89 % of the quarter turn.
    nineFrames();
    EXPECT_NEAR(disclosure->chevronAngle(), 80.1, 0.3);
    settle();
    EXPECT_EQ(disclosure->chevronAngle(), 90);

    // Closing turns it back; a click on the row does the same as the action.
    static_cast<QAbstractButton*>(disclosure->toggleButton())->click();
    EXPECT_FALSE(disclosure->isOpen());
    nineFrames();
    EXPECT_NEAR(disclosure->chevronAngle(), 9.9, 0.3);
    settle();
    EXPECT_EQ(disclosure->chevronAngle(), 0);
}

TEST_F(OverlayMotion, StageIconPulsesOnlyWhileLoading) {
    // One breath every 1.2 s between full and 0.35 opacity.
    const struct {
        double t, opacity;
    } pulse[] = {{0, 1}, {0.3, 0.675}, {0.6, 0.35}, {0.9, 0.675}, {1.2, 1}, {1.8, 0.35}};
    for (const auto& c : pulse) EXPECT_NEAR(StageIconView::pulseOpacity(c.t), c.opacity, 1e-9) << c.t;

    OverlayViewModel* model = show();
    StageIconView* icon = view()->stageIcon();
    ASSERT_TRUE(icon->isPulsing());
    // It follows the clock: a quarter period on it is a different opacity.
    const double before = icon->currentOpacity();
    clock.scheduler.advance(0.3);
    EXPECT_GT(std::abs(icon->currentOpacity() - before), 0.2);
    EXPECT_GE(icon->currentOpacity(), 0.35);

    model->setImproveStage(Stage::ready(sampleResult(), false));
    settle();
    EXPECT_FALSE(view()->stageIcon()->isPulsing());
    EXPECT_EQ(view()->stageIcon()->currentOpacity(), 1);
}

TEST_F(OverlayMotion, TheSlabIsAlreadyVisibleInThePanelsFirstFrame) {
    auto none = [] {};
    controller->showOverlay(new OverlayViewModel(QStringLiteral("make this better")), [](const QString&) {}, none, none,
                            none, none);
    // No frame has ticked yet: what the first paint draws must already show the
    // slab, on its way in (the same spring, entered 70 ms along).
    const double first = view()->presentation();
    EXPECT_GT(first, 0.3);
    EXPECT_LT(first, 0.4);
    settle();
    EXPECT_DOUBLE_EQ(view()->presentation(), 1.0);
}
