// The memories page in the signed-in shell, driven by the keyboard alone:
// Tab reaches every row's controls in reading order, and after a memory is
// deleted through its alert or added through the sheet the focus lands on a
// control the person can see, with its ring.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "EventWaits.h"
#include "MemoriesTestSupport.h"
#include "ShellTestSupport.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVToggle.h"
#include "design/FocusRing.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesMenuChip.h"
#include "memories/MemoryEditorSheet.h"
#include "memories/MemoryRowView.h"
#include "shell/MainShellView.h"
#include "shell/ShellPageFactories.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QWidget* focused() { return QApplication::focusWidget(); }

QStringList names(const QList<QWidget*>& widgets) {
    QStringList list;
    for (QWidget* w : widgets) list << (w ? w->accessibleName() + u'/' + QString::fromLatin1(w->metaObject()->className()) : u"none"_s);
    return list;
}

class MemoriesKeyboardTest : public test::ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        endpoint = std::make_unique<test::MemoriesEndpoint>(fixture);
        endpoint->set({{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-03T12:00:00Z"_s},
                       {u"m-2"_s, u"Tone"_s, u"Keep a friendly tone."_s, true, u"2026-01-02T12:00:00Z"_s},
                       {u"m-3"_s, u"Length"_s, u"Stay under two hundred words."_s, false, u"2026-01-01T12:00:00Z"_s}});
        ASSERT_NO_FATAL_FAILURE(showShell());
        shell->select(MainSection::memories);
        ASSERT_TRUE(test::waitUntil([&] {
            page = shell->findChild<CVMemoriesView*>();
            return page && page->isVisible() && page->rows().size() == 3 && !memories->isLoading() && !memories->isSaving();
        }, 20000));
    }
    void TearDown() override {
        shell.reset();
        endpoint.reset();
        ShellWindowTest::TearDown();
    }

    MemoryRowView* row(const QString& id) const {
        for (MemoryRowView* r : page->rows())
            if (r->memory().id == id) return r;
        return nullptr;
    }
    QStringList ids() const {
        QStringList list;
        for (MemoryRowView* r : page->rows()) list << r->memory().id;
        return list;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focused() ? focused() : QApplication::activeWindow(), key, mods);
    }

    std::unique_ptr<test::MemoriesEndpoint> endpoint;
    CVMemoriesView* page = nullptr;
};

}  // namespace

// Tab from the search field reads the page top to bottom, through each
// row's edit, delete and switch, each with its ring; Shift+Tab reads it back.
TEST_F(MemoriesKeyboardTest, TabReachesEveryRowsControlsInReadingOrder) {
    QList<QWidget*> expected{page->searchField()};
    for (auto* chip : page->findChildren<MemoriesMenuChip*>())
        if (chip->isVisible()) expected << chip;
    ASSERT_EQ(expected.size(), 3);
    expected << page->addButton();
    for (MemoryRowView* r : page->rows())
        expected << r->editButton() << r->deleteButton() << r->enabledToggle();

    page->searchField()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> forward{focused()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        forward << focused();
    }
    EXPECT_EQ(names(forward), names(expected));

    QList<QWidget*> backward{focused()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        press(Qt::Key_Backtab);
        backward << focused();
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(names(backward), names(expected));

    for (MemoryRowView* r : page->rows())
        for (QWidget* control : QList<QWidget*>{r->editButton(), r->deleteButton(), r->enabledToggle()}) {
            SCOPED_TRACE(control->accessibleName().toStdString());
            page->searchField()->setFocus(Qt::TabFocusReason);
            const int ring = test::changedPixels(control, [&] { control->setFocus(Qt::TabFocusReason); });
            EXPECT_GT(ring, control->width() + control->height());
        }
}

// Cancel in the alert gives the focus back to the row's Delete.
TEST_F(MemoriesKeyboardTest, CancellingTheAlertGivesTheFocusBackToDelete) {
    row(u"m-2"_s)->deleteButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return page->deleteDialog() && page->deleteDialog()->isActiveWindow(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return row(u"m-2"_s) && shell->focusWidget() == row(u"m-2"_s)->deleteButton(); }));
    EXPECT_EQ(ids().size(), 3);
}

// A memory saved from the add sheet: its new row takes the focus, with its
// ring, whether it joins a list or is the first one, added from the empty
// state whose "Add" goes away with it.
TEST_F(MemoriesKeyboardTest, AddingAMemoryFocusesItsNewRow) {
    struct Case {
        const char* name;
        bool firstMemory;
    };
    const Case cases[] = {
        {"to a list, from the toolbar's add", false},
        {"the first one, from the empty state's add", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firstMemory) {
            endpoint->set({});
            QCoro::waitFor(memories->load());
        }
        ASSERT_TRUE(test::waitUntil([&] { return ids().size() == (c.firstMemory ? 0 : 3) && !memories->isSaving(); }));
        QWidget* add = c.firstMemory ? static_cast<QWidget*>(page->emptyAddButton()) : page->addButton();
        ASSERT_TRUE(test::waitUntil([&] { return add->isVisible(); }));
        add->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        MemoryEditorSheet* sheet = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            sheet = shell->memoriesLayer() ? shell->memoriesLayer()->findChild<MemoryEditorSheet*>() : nullptr;
            return sheet && focused() == sheet->editor();
        }));
        QTest::keyClicks(sheet->editor(), u"Use metric units."_s);
        sheet->primaryButton()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);

        const qsizetype count = c.firstMemory ? 1 : 4;
        ASSERT_TRUE(test::waitUntil([&] { return ids().size() == count && !memories->isSaving(); }));
        MemoryRowView* added = nullptr;
        for (MemoryRowView* r : page->rows())
            if (r->memory().instruction == u"Use metric units."_s) added = r;
        ASSERT_NE(added, nullptr);
        const auto onWhat = [&] {
            return focused() ? focused()->accessibleName().toStdString() : std::string("nothing");
        };
        ASSERT_TRUE(test::waitUntil([&] { return focused() == added->editButton(); })) << "focus on " << onWhat();
        // Still there once the save's last redraw is done.
        ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(shell.get()); }));
        ASSERT_TRUE(test::roundTrip());
        EXPECT_EQ(focused(), added->editButton()) << "focus on " << onWhat();
        EXPECT_TRUE(focusRing::shows(added->editButton()));
    }
}

// Delete in the alert: the focus lands on the row now in the deleted one's
// place (the next, else the previous), or on the page's add button once the
// list is empty, with its ring, and stays there once the save is done.
TEST_F(MemoriesKeyboardTest, DeletingThroughTheAlertFocusesTheNeighbourOrAdd) {
    struct Case {
        const char* name;
        QStringList deleted;
        QString expected;  // the row whose edit takes the focus; empty: Add
    };
    const Case cases[] = {
        {"a middle row: the next", {u"m-2"_s}, u"m-3"_s},
        {"the last row: the previous", {u"m-3"_s}, u"m-2"_s},
        {"the only row: add", {u"m-1"_s, u"m-2"_s, u"m-3"_s}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to three memories, each from the service.
        endpoint->set({{u"m-1"_s, u"Spelling"_s, u"Answer in British English."_s, true, u"2026-01-03T12:00:00Z"_s},
                       {u"m-2"_s, u"Tone"_s, u"Keep a friendly tone."_s, true, u"2026-01-02T12:00:00Z"_s},
                       {u"m-3"_s, u"Length"_s, u"Stay under two hundred words."_s, false, u"2026-01-01T12:00:00Z"_s}});
        QCoro::waitFor(memories->load());
        ASSERT_TRUE(test::waitUntil([&] { return ids().size() == 3 && !memories->isSaving(); }));
        for (const QString& id : c.deleted) {
            ASSERT_TRUE(test::waitUntil([&] { return row(id) && row(id)->deleteButton()->isVisible(); }));
            row(id)->deleteButton()->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Return);
            ASSERT_TRUE(test::waitUntil([&] { return page->deleteDialog() && page->deleteDialog()->isActiveWindow(); }));
            press(Qt::Key_D, Qt::AltModifier);
            ASSERT_TRUE(test::waitUntil([&] { return !row(id); })) << "not deleted";
            ASSERT_TRUE(test::waitUntil([&] { return !memories->isSaving(); }));
            // The window back in front, as the window manager gives it back
            // when the alert goes.
            shell->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        }
        QWidget* expected = c.expected.isEmpty() ? static_cast<QWidget*>(page->emptyAddButton()) : row(c.expected)->editButton();
        // The save's end redraws the rows once more: the focus must survive it.
        const auto onWhat = [&] {
            QWidget* w = shell->focusWidget();
            return w ? w->accessibleName().toStdString() + " " + w->metaObject()->className() : std::string("nothing");
        };
        ASSERT_TRUE(test::waitUntil([&] { return shell->focusWidget() == expected; })) << "focus on " << onWhat();
        ASSERT_TRUE(test::waitUntil([&] { return !memories->isSaving() && test::animationsSettled(shell.get()); }));
        ASSERT_TRUE(test::roundTrip());
        EXPECT_EQ(shell->focusWidget(), expected) << "focus on " << onWhat();
        EXPECT_TRUE(expected->isVisible());
        EXPECT_TRUE(focusRing::shows(expected));
    }
}
