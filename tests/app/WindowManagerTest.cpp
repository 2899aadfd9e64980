#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "QtTestSupport.h"
#include "app/CVMainWindow.h"
#include "app/WindowManager.h"
#include "core/UserDefaults.h"
#include "shell/RootView.h"

using namespace corvane;

namespace {

TEST(WindowManagerTest, OneMainWindowCentredAndKeptAcrossCloses) {
    UserDefaults::standard().remove(QString::fromLatin1(CVMainWindow::frameAutosaveName));
    auto& manager = WindowManager::shared();
    manager.showMainWindow();
    CVMainWindow* window = manager.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillory"));
    // As large as asked where the screen has room for it and its title bar,
    // else as large as the screen; always on it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize room = screen.size() - QSize(8, 36);
    EXPECT_EQ(window->size(), QSize(1100, 720).boundedTo(room));
    EXPECT_EQ(window->minimumSize(), QSize(940, 640).boundedTo(room));
    EXPECT_TRUE(screen.contains(window->geometry())) << "the window is off its screen";
    EXPECT_LE(std::abs(window->frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_NE(window->findChild<RootView*>(), nullptr);

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(manager.isMainWindowVisible());
    manager.showMainWindow();
    EXPECT_EQ(manager.mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

// Ctrl+W closes the main window as it closes any desktop window; it comes back the same.
TEST(WindowManagerTest, CtrlWClosesTheMainWindow) {
    auto& manager = WindowManager::shared();
    manager.showMainWindow();
    CVMainWindow* window = manager.mainWindow();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }, 2000));
    EXPECT_FALSE(manager.isMainWindowVisible());
    manager.showMainWindow();
    EXPECT_EQ(manager.mainWindow(), window);
}

TEST(WindowManagerTest, FrameIsRememberedUnderItsAutosaveName) {
    QRect saved;
    {
        CVMainWindow first(new QWidget);
        first.setGeometry(120, 90, 1000, 700);
        first.show();
        saved = first.geometry();
        first.close();
    }
    EXPECT_TRUE(UserDefaults::standard().data(QString::fromLatin1(CVMainWindow::frameAutosaveName)).has_value());
    CVMainWindow second(new QWidget);
    EXPECT_TRUE(second.restoreFrame());
    EXPECT_EQ(second.geometry(), saved);
}

}  // namespace
