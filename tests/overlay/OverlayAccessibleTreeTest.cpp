// The panel as a screen reader finds it in each stage: a window with its
// title, the stage's texts as labels, the result as named text, the buttons
// by name; Back and "What changed?" answer Alt and their letter; a stage
// without a field is named where the focus is.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "AccessibleTreeReader.h"
#include "OverlayTestSupport.h"
#include "overlay/OverlayActionButton.h"
#include "overlay/OverlayView.h"
#include "overlay/PromptEditor.h"

using namespace corvane;
using namespace corvane::test;
using Stage = OverlayViewModel::ImproveStage;

namespace {

ImprovementResult result(std::optional<Explanation> explanation = std::nullopt) {
    return ImprovementResult{QStringLiteral("Writing.Email"), QStringLiteral("Write a short thank-you note to Dana."), 0.9,
                             true, std::move(explanation)};
}

Explanation explanation() {
    return Explanation{{ExplanationChange{QStringLiteral("Named the audience"), QStringLiteral("Sets the voice.")}}};
}

struct Named {
    QString role;
    QString name;
};

class OverlayAccessibleTree : public OverlayFixture {};

}  // namespace

TEST_F(OverlayAccessibleTree, EachStageReadsAsAWindowWithNamedTextsAndButtons) {
    ASSERT_TRUE(accessibleBridgeOn);
    OverlayViewModel* model = show();
    struct Case {
        const char* name;
        Stage stage;
        QList<Named> expected;
    };
    const QList<Case> cases = {
        {"ready", Stage::ready(result(explanation()), false),
         {{QStringLiteral("frame"), QStringLiteral("Quillory Overlay")},
          {QStringLiteral("push button"), QStringLiteral("Accept")},
          {QStringLiteral("push button"), QStringLiteral("Improve")},
          {QStringLiteral("label"), QStringLiteral("Intent: Writing \u00b7 Email")}}},
        {"failed", Stage::failed(ImprovementError::notSignedIn()),
         {{QStringLiteral("frame"), QStringLiteral("Quillory Overlay")},
          {QStringLiteral("push button"), QStringLiteral("Cancel")}}},
        {"refining", Stage::refining(),
         {{QStringLiteral("push button"), QStringLiteral("Back")},
          {QStringLiteral("text"), QStringLiteral("Describe any changes")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setImproveStage(c.stage);
        settle();
        QList<AccessibleNode> nodes;
        waitUntil(
            [&] {
                nodes = readAccessibleTree();
                return findNode(nodes, c.expected.back().role, c.expected.back().name) != nullptr;
            },
            20000);
        for (const Named& n : c.expected)
            EXPECT_NE(findNode(nodes, n.role, n.name), nullptr)
                << "no " << n.role.toStdString() << " \"" << n.name.toStdString() << "\" in\n"
                << describeTree(nodes).toStdString();
    }

    // Hidden, the panel is no window a screen reader walks into.
    controller->hideOverlay();
    settle();
    const auto panelShowing = [] {
        const QList<AccessibleNode> nodes = readAccessibleTree();
        return std::any_of(nodes.cbegin(), nodes.cend(), [](const AccessibleNode& n) {
            return n.role == QStringLiteral("frame") && n.name == QStringLiteral("Quillory Overlay") && n.showing;
        });
    };
    EXPECT_TRUE(waitUntil([&] { return !panelShowing(); })) << "the hidden panel is listed as showing";
}

// Back, from the refine field, and "What changed?" are reachable by keys.
TEST_F(OverlayAccessibleTree, BackAndWhatChangedAnswerTheirMnemonics) {
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(result(explanation()), false));
    settle();
    QAbstractButton* disclosure = nullptr;
    for (auto* b : view()->findChildren<QAbstractButton*>())
        if (b->text().contains(QStringLiteral("What changed"))) disclosure = b;
    ASSERT_NE(disclosure, nullptr);
    QSignalSpy opened(disclosure, &QAbstractButton::clicked);
    // A mnemonic belongs to the window with the focus: the keys wait for the
    // window manager to hand the panel the focus, as a person's would.
    ASSERT_TRUE(waitUntil([&] { return view()->window()->isActiveWindow(); }, 20000)) << "the panel never got the focus";
    QTest::keyClick(view()->window(), Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return opened.count() == 1; })) << "Alt+W opens what changed";

    model->setImproveStage(Stage::refining());
    settle();
    OverlayActionButton* back = view()->actionButton(QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    QSignalSpy pressed(back, &QAbstractButton::clicked);
    QTest::keyClick(view()->window(), Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return pressed.count() == 1; })) << "Alt+B goes back";
}

// "What changed?" is a disclosure: a screen reader hears whether the list
// under it is open, before and after it is pressed.
TEST_F(OverlayAccessibleTree, WhatChangedSaysWhetherItsListIsOpen) {
    ASSERT_TRUE(accessibleBridgeOn);
    OverlayViewModel* model = show();
    model->setImproveStage(Stage::ready(result(explanation()), false));
    settle();
    const auto disclosure = [](const QString& name) -> std::optional<AccessibleNode> {
        for (const AccessibleNode& n : readAccessibleTree())
            if (n.role == QStringLiteral("push button") && n.name == name && n.showing) return n;
        return std::nullopt;
    };
    std::optional<AccessibleNode> closed;
    waitUntil([&] { return (closed = disclosure(QStringLiteral("Show what changed"))).has_value(); }, 20000);
    ASSERT_TRUE(closed) << describeTree(readAccessibleTree()).toStdString();
    EXPECT_TRUE(closed->expandable);
    EXPECT_FALSE(closed->expanded);

    QAbstractButton* button = nullptr;
    for (auto* b : view()->findChildren<QAbstractButton*>())
        if (b->text().contains(QStringLiteral("What changed"))) button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    settle();
    std::optional<AccessibleNode> open;
    waitUntil([&] { return (open = disclosure(QStringLiteral("Hide what changed"))) && open->expanded; }, 20000);
    ASSERT_TRUE(open) << describeTree(readAccessibleTree()).toStdString();
    EXPECT_TRUE(open->expandable);
    EXPECT_TRUE(open->expanded);
}

// "What changed?" takes no focus: the result, where the keyboard is, tells a
// screen reader the keys that open it when there is a list to open, and
// Alt+W there opens and closes the list with the focus left in the result.
TEST_F(OverlayAccessibleTree, TheResultTellsTheKeysForWhatChangedAndTheyWorkFromIt) {
    ASSERT_TRUE(accessibleBridgeOn);
    OverlayViewModel* model = show();
    struct Case {
        const char* name;
        std::optional<Explanation> explanation;
        QString description;
    };
    const QList<Case> cases = {
        {"without changes to show", std::nullopt, QString()},
        {"with changes to show", explanation(), QStringLiteral("Alt+W shows or hides what changed")},
    };
    QList<AccessibleNode> nodes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setImproveStage(Stage::ready(result(c.explanation), false));
        settle();
        ASSERT_TRUE(waitUntilFocused(nodes, QStringLiteral("text"), QStringLiteral("Improved prompt")))
            << describeTree(nodes).toStdString();
        EXPECT_EQ(findNode(nodes, QStringLiteral("text"), QStringLiteral("Improved prompt"))->description, c.description);
    }

    QWidget* editor = view()->promptEditor();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "closed again");
        QTest::keyClick(editor, Qt::Key_W, Qt::AltModifier);
        const QString name = open ? QStringLiteral("Hide what changed") : QStringLiteral("Show what changed");
        EXPECT_TRUE(waitUntil([&] {
            nodes = readAccessibleTree();
            const AccessibleNode* disclosure = findNode(nodes, QStringLiteral("push button"), name);
            return disclosure && disclosure->expanded == open;
        }, 20000)) << describeTree(nodes).toStdString();
        EXPECT_EQ(QApplication::focusWidget(), editor) << "the keys took the focus from the result";
        const QList<AccessibleNode> focused = focusedNodes(nodes);
        ASSERT_EQ(focused.size(), 1) << describeTree(focused).toStdString();
        EXPECT_EQ(focused.constFirst().name, QStringLiteral("Improved prompt"));
    }
}

// Loading, a failure and a wait hold no field: the keyboard is on the slab,
// which a screen reader hears as the one focused object, named after the
// stage and described by the keys that act on it.
TEST_F(OverlayAccessibleTree, AStageWithoutAFieldIsNamedWhereTheFocusIs) {
    ASSERT_TRUE(accessibleBridgeOn);
    OverlayViewModel* model = show();
    struct Case {
        const char* name;
        Stage stage;
        QString heard;
        QString keys;
    };
    const QList<Case> cases = {
        {"loading", Stage::loading(OverlayViewModel::LoadingKind::improving), QStringLiteral("Working"),
         QStringLiteral("Esc to cancel")},
        {"failed", Stage::failed(ImprovementError::server(500)), QStringLiteral("Couldn't improve"),
         QStringLiteral("Press Esc to dismiss")},
        {"rate limited", Stage::rateLimited(QStringLiteral("Too many requests."), 30.0), QStringLiteral("Just a moment"),
         QStringLiteral("Esc to dismiss")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setImproveStage(c.stage);
        settle();
        QList<AccessibleNode> focused;
        EXPECT_TRUE(waitUntil([&] {
            focused = focusedNodes(readAccessibleTree());
            return focused.size() == 1 && focused.constFirst().name == c.heard;
        }, 20000)) << "focused:\n" << describeTree(focused).toStdString();
        if (focused.size() == 1) {
            EXPECT_EQ(focused.constFirst().description, c.keys);
        }
    }
}
