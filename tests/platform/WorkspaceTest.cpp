#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "TargetAppProcess.h"
#include "platform/Workspace.h"

using namespace corvane;
using platform::Workspace;

namespace {

TEST(WorkspaceTest, FrontmostApplicationIsTheActiveWindowsApp) {
    test::TargetAppProcess target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.activate());
    auto front = Workspace::frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->appId, QStringLiteral("QuilloryTarget"));
    EXPECT_EQ(front->pid, target.pid());
    EXPECT_EQ(front->window, target.window());
    EXPECT_EQ(front->title, QStringLiteral("Quillory Target"));
    EXPECT_FALSE(Workspace::isOwnApp(*front));
}

TEST(WorkspaceTest, ActivationMovesTheFocusBetweenApplicationsAndBackToUs) {
    test::TargetAppProcess one({QStringLiteral("--app-id"), QStringLiteral("TargetOne")});
    test::TargetAppProcess two({QStringLiteral("--app-id"), QStringLiteral("TargetTwo")});
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start());
    ASSERT_TRUE(one.activate());
    EXPECT_EQ(Workspace::frontmostApplication()->appId, QStringLiteral("TargetOne"));
    ASSERT_TRUE(two.activate());
    EXPECT_EQ(Workspace::frontmostApplication()->appId, QStringLiteral("TargetTwo"));
    EXPECT_TRUE(test::waitUntil([&] { return !one.state().value(QStringLiteral("active")).toBool(); }));

    QWidget own;
    own.setWindowTitle(QStringLiteral("Own window"));
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(test::waitUntil([&] { return Workspace::applicationForWindow(quint32(own.winId())).has_value(); }));
    Workspace::activate(quint32(own.winId()));
    ASSERT_TRUE(test::waitUntil([&] {
        auto front = Workspace::frontmostApplication();
        return front && front->window == quint32(own.winId());
    }));
    auto front = Workspace::frontmostApplication();
    EXPECT_TRUE(Workspace::isOwnApp(*front));
    EXPECT_EQ(front->appId, Workspace::ownAppId());
    EXPECT_EQ(front->title, QStringLiteral("Own window"));

    // Hand the focus back to where it was.
    Workspace::activate(two.window());
    EXPECT_TRUE(test::waitUntil([&] { return two.state().value(QStringLiteral("active")).toBool(); }));
}

TEST(WorkspaceTest, PointerScreenIsAScreen) {
    EXPECT_NE(Workspace::pointerScreen(), nullptr);
}

}  // namespace
