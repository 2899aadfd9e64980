// The "What changed?" rows keep their full height: no line of a summary or a
// reason loses its descenders, at 1x and (in a second run of this program
// with Qt scaling by two) at 2x.
#include <QLabel>
#include <QProcess>
#include <QScreen>

#include "OverlayTestSupport.h"
#include "overlay/ExplanationDisclosure.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;

namespace {

// Set only for the child process that the 2x test starts. It makes the layout test insist on a 2x
// screen and the 2x test skip itself, so a child can't start another child.
constexpr const char* kAt2x = "QUILLORY_OVERLAY_AT_2X";

// A suite name of its own lets the child's filter OverlayTextCut.* pick the layout test and leave
// out OverlayTextCutAt2x.
class OverlayTextCut : public OverlayFixture {};

Explanation threeChanges() {
    return Explanation{{
        {QStringLiteral("Named the audience and tone"),
         QStringLiteral("A friendly register for a colleague sets the voice of the reply.")},
        {QStringLiteral("Listed what to include, with owners for every open question"),
         QStringLiteral("Decisions, open questions and a next step give the e-mail a clear shape, so Dana can "
                        "reply quickly and nobody guesses who does what, which is typically why these threads go long.")},
        {QStringLiteral("Added a length limit"), QStringLiteral("Short follow-ups get read, quickly and gladly.")},
    }};
}

}  // namespace

TEST_F(OverlayTextCut, WhatChangedRowsKeepEveryLineWhole) {
    // Without this check, a child whose scaling had not taken effect would repeat the 1x run and
    // still pass.
    if (qEnvironmentVariableIsSet(kAt2x)) {
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    }
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(sampleResult(QStringLiteral("Write a friendly follow-up e-mail to Dana."),
                                                     threeChanges()),
                                        false));
    settle();
    view()->toggleExplanation();
    // Label heights are measured only after the clock has been driven on, so that no half-open row
    // is judged.
    settle();
    ASSERT_NE(view()->disclosure(), nullptr);
    ASSERT_TRUE(view()->explanationOpen());
    const QList<QLabel*> labels = view()->disclosure()->findChildren<QLabel*>();
    // Three changes with a summary and a reason each make at least six labels. With an empty list
    // the loops below would pass without checking anything.
    ASSERT_GE(labels.size(), 6);
    for (QLabel* label : labels) {
        if (!label->isVisible()) continue;
        SCOPED_TRACE(label->text().toStdString());
        const int needed = label->heightForWidth(label->width());
        EXPECT_GE(label->height(), needed);
        // And the whole label is inside the panel, above the action bar's top.
        const QRect inPanel(label->mapTo(controller->panel(), QPoint()), label->size());
        EXPECT_TRUE(controller->panel()->rect().contains(inPanel));
    }
    // The rows do not overlap one another.
    for (qsizetype i = 1; i < labels.size(); ++i) {
        // Neighbours are compared in child order, which therefore has to run from top to bottom. A
        // label at y 0 with height 20 has bottom 19, so a next one starting at 20 passes.
        const QRect above(labels[i - 1]->mapTo(controller->panel(), QPoint()), labels[i - 1]->size());
        const QRect below(labels[i]->mapTo(controller->panel(), QPoint()), labels[i]->size());
        EXPECT_LE(above.bottom(), below.top()) << labels[i]->text().toStdString();
    }
}

// Qt takes in its scale factor while the application starts, so 2x needs a fresh process of this
// same program.
TEST(OverlayTextCutAt2x, SameRowsWithQtScalingByTwo) {
    if (qEnvironmentVariableIsSet(kAt2x)) GTEST_SKIP() << "this is the 2x run";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kAt2x), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OverlayTextCut.*")});
    ASSERT_TRUE(run.waitForFinished(90000));
    const QByteArray output = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // Exit code 0 can also come from a filter that matched no test, so the summary line has to
    // show that one ran. A second OverlayTextCut test would change this count.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
