/*
 * Pins down when two overlay stages count as equal and when the view model's setters notify. Small
 * helpers build improvement results that differ in one chosen field, so a failed comparison points
 * at that field. The equality table and the signal counts belong together: a stage write is
 * expected to notify just when the new stage differs from the current one under the same
 * comparison. The models here are driven directly through their setters, with no window shown.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

#include "overlay/OverlayViewModel.h"

using namespace corvane;
using Stage = OverlayViewModel::ImproveStage;
using Kind = OverlayViewModel::LoadingKind;

namespace {

// The defaults let two separate calls build equal results, so a test passes only the prompt or
// explanation it wants to vary. Both are taken by value and moved into the result.
ImprovementResult result(QString prompt = QStringLiteral("Write a haiku"), std::optional<Explanation> explanation = std::nullopt) {
    return ImprovementResult{QStringLiteral("Writing.Poem"), std::move(prompt), 0.9, true, std::move(explanation)};
}

// Holds a single change whose second text is fixed, so two explanations built here differ only by
// their summary.
Explanation explanation(QString summary) { return Explanation{{ExplanationChange{std::move(summary), QStringLiteral("why")}}}; }

}  // namespace

// The spaces and the newline around the input must survive construction: the model keeps the
// captured text untrimmed.
TEST(OverlayViewModel, StartsLoadingImprovingWithEmptyTexts) {
    OverlayViewModel model(QStringLiteral("  rough text \n"));
    EXPECT_EQ(model.input(), QStringLiteral("  rough text \n"));
    EXPECT_EQ(model.improveStage(), Stage::loading(Kind::improving));
    EXPECT_FALSE(model.transformName());
    EXPECT_TRUE(model.improveInstruction().isEmpty());
    EXPECT_TRUE(model.editedImprovedPrompt().isEmpty());
    EXPECT_FALSE(model.lastReady());
    EXPECT_EQ(model.log().name(), QStringLiteral("overlay-vm"));
}

TEST(OverlayViewModel, StageEqualityByCaseAndPayload) {
    // NaN compares unequal even to itself, so two stages built from the same values still differ
    // once their confidence is NaN.
    const double nan = std::nan("");
    struct Case {
        const char* name;
        Stage a;
        Stage b;
        bool equal;
    };
    const Case cases[] = {
        {"same loading kind", Stage::loading(Kind::improving), Stage::loading(Kind::improving), true},
        {"other loading kind", Stage::loading(Kind::improving), Stage::loading(Kind::submittingRefine), false},
        {"ready equal", Stage::ready(result(), false), Stage::ready(result(), false), true},
        {"ready cached differs", Stage::ready(result(), false), Stage::ready(result(), true), false},
        {"ready prompt differs", Stage::ready(result(QStringLiteral("a")), false), Stage::ready(result(QStringLiteral("b")), false), false},
        {"ready explanation vs none", Stage::ready(result(QStringLiteral("a"), explanation(QStringLiteral("s"))), false),
         Stage::ready(result(QStringLiteral("a")), false), false},
        {"ready explanation texts differ", Stage::ready(result(QStringLiteral("a"), explanation(QStringLiteral("s"))), false),
         Stage::ready(result(QStringLiteral("a"), explanation(QStringLiteral("t"))), false), false},
        {"ready NaN confidence never equal",
         Stage::ready(ImprovementResult{QStringLiteral("i"), QStringLiteral("p"), nan, false, std::nullopt}, false),
         Stage::ready(ImprovementResult{QStringLiteral("i"), QStringLiteral("p"), nan, false, std::nullopt}, false), false},
        {"refined equal", Stage::refined(QStringLiteral("t"), std::nullopt), Stage::refined(QStringLiteral("t"), std::nullopt), true},
        {"refined explanation differs", Stage::refined(QStringLiteral("t"), explanation(QStringLiteral("s"))),
         Stage::refined(QStringLiteral("t"), std::nullopt), false},
        {"failed same error", Stage::failed(ImprovementError::server(500, QStringLiteral("m"))),
         Stage::failed(ImprovementError::server(500, QStringLiteral("m"))), true},
        {"failed status differs", Stage::failed(ImprovementError::server(500)), Stage::failed(ImprovementError::server(502)), false},
        {"failed case differs", Stage::failed(ImprovementError::timeout()), Stage::failed(ImprovementError::noTextSelected()), false},
        {"rate limited with and without wait", Stage::rateLimited(QStringLiteral("slow"), 30.0),
         Stage::rateLimited(QStringLiteral("slow"), std::nullopt), false},
        {"rate limited equal", Stage::rateLimited(QStringLiteral("slow"), 30.0), Stage::rateLimited(QStringLiteral("slow"), 30.0), true},
        {"refining always", Stage::refining(), Stage::refining(), true},
        {"different cases", Stage::refining(), Stage::loading(Kind::improving), false},
    };
    // Comparing the result of == with the expected flag lets equal and unequal rows share one
    // check; the row's name tells which one failed.
    for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(OverlayViewModel, EqualWritesAreSilentDifferentOnesNotify) {
    OverlayViewModel model(QStringLiteral("text"));
    // The spies are attached after construction and never cleared, so each count below is a
    // running total since this point.
    QSignalSpy stage(&model, &OverlayViewModel::improveStageChanged);
    QSignalSpy instruction(&model, &OverlayViewModel::improveInstructionChanged);
    QSignalSpy edited(&model, &OverlayViewModel::editedImprovedPromptChanged);
    QSignalSpy transform(&model, &OverlayViewModel::transformNameChanged);
    QSignalSpy input(&model, &OverlayViewModel::inputChanged);
    QSignalSpy lastReady(&model, &OverlayViewModel::lastReadyChanged);

    // A new model already has this stage, so the write changes nothing.
    model.setImproveStage(Stage::loading(Kind::improving));
    EXPECT_EQ(stage.count(), 0);
    model.setImproveStage(Stage::loading(Kind::submittingRefine));
    EXPECT_EQ(stage.count(), 1);
    model.setImproveStage(Stage::ready(result(), false));
    model.setImproveStage(Stage::ready(result(), true));  // only the cached flag differs
    // One from the loading kind, one from the first ready stage and one from the cached flag make
    // 3.
    EXPECT_EQ(stage.count(), 3);
    model.setImproveStage(Stage::refining());
    model.setImproveStage(Stage::refining());
    // Only the first of the two writes leaves the ready stage: 3 + 1 = 4.
    EXPECT_EQ(stage.count(), 4);
    model.setImproveStage(Stage::rateLimited(QStringLiteral("m"), 30.0));
    model.setImproveStage(Stage::rateLimited(QStringLiteral("m"), std::nullopt));
    // Losing the wait is a change even with the same message, so both writes count: 4 + 2 = 6.
    EXPECT_EQ(stage.count(), 6);

    // The name starts unset, so of these three writes only the second is a change.
    model.setTransformName(std::nullopt);
    model.setTransformName(QStringLiteral("Summarise"));
    model.setTransformName(QStringLiteral("Summarise"));
    EXPECT_EQ(transform.count(), 1);
    // Qt treats a null and an empty QString as equal, so this matches the initial empty
    // instruction and stays silent.
    model.setImproveInstruction(QString());
    model.setImproveInstruction(QStringLiteral("shorter"));
    model.setImproveInstruction(QStringLiteral("shorter"));
    EXPECT_EQ(instruction.count(), 1);
    model.setEditedImprovedPrompt(QStringLiteral("x"));
    model.setEditedImprovedPrompt(QStringLiteral("x"));
    EXPECT_EQ(edited.count(), 1);
    model.setInput(QStringLiteral("text"));
    EXPECT_EQ(input.count(), 0);

    // lastReady has no equality: every write notifies, the same pair too.
    const OverlayViewModel::ReadyPair pair{result(), false};
    model.setLastReady(pair);
    model.setLastReady(pair);
    // The spy has listened since before the stage writes, so a total of 2 also shows that setting
    // a ready stage does not itself notify lastReady.
    EXPECT_EQ(lastReady.count(), 2);
}
