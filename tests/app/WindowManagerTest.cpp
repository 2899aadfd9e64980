#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScrollBar>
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
    EXPECT_TRUE(test::waitUntil([&] { return !window->isVisible(); }));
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

namespace {
// A screen smaller than the content's minimum (1600 x 1000 at 2x leaves 792 x
// 440): the window shrinks to it, the content keeps its size and scrolls, so
// every part of it can still be brought into the window.
TEST(WindowManagerTest, OnAScreenTooSmallTheContentScrollsInsideTheWindow) {
    auto* content = new QWidget;
    content->setMinimumSize(880, 620);
    CVMainWindow window(content);
    window.setMinimumSize(792, 440);
    window.resize(792, 440);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(window.size(), QSize(792, 440));
    EXPECT_GE(content->width(), 880);
    EXPECT_GE(content->height(), 620);
    auto* area = window.findChild<QAbstractScrollArea*>();
    ASSERT_NE(area, nullptr) << "nothing scrolls the content";
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QPoint corner = content->mapTo(&window, QPoint(content->width() - 1, content->height() - 1));
    EXPECT_TRUE(window.rect().contains(corner)) << "the content's far corner stays out of reach";

    // Where the window has room, nothing scrolls.
    window.resize(1100, 720);
    QCoreApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_EQ(content->size(), area->viewport()->size());
}
}  // namespace
