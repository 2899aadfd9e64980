// The tray's menu walked by keys once it is open, as a screen reader hears
// it: the arrows move through named items, Right opens the Model submenu, Return runs the item reached and closes the
// menu.
#include <QMenu>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "AccessibleTreeReader.h"
#include "app/MenuBarContent.h"
#include "platform/AccessibilityFocusTracker.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

QStringList namesOf(const QList<test::FocusGainLog::Gain>& gains) {
    QStringList names;
    // A late report on the field that showed the app was heard is left out:
    // that field is gone.
    for (const test::FocusGainLog::Gain& gain : gains)
        if (gain.object) names << gain.name;
    return names;
}

// The objects beside the focused one (its menu's items), read over the
// accessibility bus.
QList<test::AccessibleNode> siblingsOfFocused() {
    const platform::AccessibilityElement focused = platform::AccessibilityFocusTracker::shared().lastReported();
    QList<test::AccessibleNode> nodes;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        const auto items = focused.parent().children(50).value_or(QList<platform::AccessibilityElement>());
        for (const platform::AccessibilityElement& e : items) {
            test::AccessibleNode node;
            node.role = e.roleName().value_or(QString());
            node.name = e.name().value_or(QString());
            node.checked = e.hasState(ATSPI_STATE_CHECKED);
            node.showing = e.hasState(ATSPI_STATE_SHOWING);
            nodes << node;
        }
        done = true;
    });
    test::waitUntil([&] { return done.load(); }, 60000);
    reader.join();
    return nodes;
}

}  // namespace

TEST(TrayMenuKeysTest, ArrowsWalkNamedItemsAndReturnRunsTheOneReached) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    QStringList calls;
    std::optional<ModelTier> chosen;
    MenuBarContent::Actions actions;
    const auto record = [&](const QString& name) { return [&calls, name] { calls << name; }; };
    actions.onOpenMain = record(u"open"_s);
    actions.onGrantAccessibility = record(u"grant"_s);
    actions.onOpenSettings = record(u"settings"_s);
    actions.onSendFeedback = record(u"feedback"_s);
    actions.onSignOut = record(u"signOut"_s);
    actions.onCheckForUpdates = record(u"updates"_s);
    actions.onQuit = record(u"quit"_s);
    actions.onChooseModelTier = [&](ModelTier tier) { chosen = tier; };
    MenuBarContent::State state;
    state.signedIn = true;
    state.accessibilityTrusted = false;
    state.modelTier = ModelTier::fast;
    QMenu menu;
    MenuBarContent content(&menu, std::move(actions), [&] { return state; });

    const QStringList items = {u"Open Quillory"_s,         u"Model"_s,
                               u"Grant Accessibility…"_s,  u"Settings…"_s,
                               u"Send Feedback…"_s,        u"Sign out"_s,
                               u"Check for Updates…"_s,    u"Quit Quillory"_s};
    struct Case {
        const char* name;
        QList<Qt::Key> keys;
        QStringList heard;
        QStringList calls;
        std::optional<ModelTier> chosen;
    };
    const QList<Case> cases = {
        {"every item, then Return on the last", QList<Qt::Key>(items.size(), Qt::Key_Down) << Qt::Key_Return, items,
         {u"quit"_s}, std::nullopt},
        {"the Model submenu", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return},
         {items[0], items[1], u"Haiku"_s, u"Sonnet"_s},
         {}, ModelTier::balanced},
        {"Settings", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         items.mid(0, 4), {u"settings"_s}, std::nullopt},
    };
    // The walk starts once a focus of this app's own is heard.
    test::FocusGainLog heard;
    ASSERT_TRUE(heard.listening());
    {
        QLineEdit field;
        field.show();
        field.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
        ASSERT_TRUE(heard.focusAndHear(&field).has_value());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        chosen.reset();
        const qsizetype before = heard.gained().size();
        // Where a click on the tray icon opens it.
        menu.popup(QPoint(300, 300));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        for (Qt::Key key : c.keys) {
            QWidget* active = QApplication::activePopupWidget();
            ASSERT_NE(active, nullptr) << "the menu closed early";
            QTest::keyClick(active, key);
            // Right opens the submenu, which then takes the keys.
            if (key == Qt::Key_Right) {
                ASSERT_TRUE(test::waitUntil([&] {
                    return QApplication::activePopupWidget() && QApplication::activePopupWidget() != active;
                })) << "Right opens no submenu";
            }
        }
        EXPECT_TRUE(test::waitUntil([&] { return !menu.isVisible() && !QApplication::activePopupWidget(); }))
            << "Return leaves the menu open";
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(chosen, c.chosen);
        // Each item is heard once or more as the keys reach it, in order.
        QStringList names;
        EXPECT_TRUE(test::waitUntil([&] {
            names = namesOf(heard.gained().mid(before));
            names.removeDuplicates();
            return names == c.heard;
        })) << "heard:\n" << names.join(u"\n"_s).toStdString();
    }
}

// The model tiers are one of three: a screen reader hears radio items, with
// only the stored tier checked, while the other items stay menu items.
TEST(TrayMenuKeysTest, ModelTiersAreHeardAsRadioItemsWithOnlyTheStoredOneChecked) {
    ASSERT_TRUE(test::accessibleBridgeOn);
    auto& tracker = platform::AccessibilityFocusTracker::shared();
    ASSERT_TRUE(tracker.start());
    {
        // The app learns of the listener on its own time: focus is given
        // until it is heard.
        QLineEdit field;
        field.show();
        field.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
        ASSERT_TRUE(test::waitUntil([&] {
            field.clearFocus();
            field.setFocus(Qt::TabFocusReason);
            return test::waitUntil([&] { return !tracker.lastReported().isNull(); }, 1000);
        }, 30000)) << "no focus is heard";
    }
    MenuBarContent::State state;
    state.signedIn = true;
    MenuBarContent::Actions actions;
    actions.onChooseModelTier = [&](ModelTier tier) { state.modelTier = tier; };
    QMenu menu;
    MenuBarContent content(&menu, std::move(actions), [&] { return state; });

    struct Case {
        const char* name;
        std::optional<ModelTier> stored;
        QList<Qt::Key> keys;  // in the open Model submenu, before it is read
        QStringList checked;
    };
    const QList<Case> cases = {
        {"the first tier stored", ModelTier::fast, {}, {u"Haiku"_s}},
        {"the last tier stored", ModelTier::great, {}, {u"Opus"_s}},
        {"another chosen by keys, the menu opened again", ModelTier::fast, {Qt::Key_Down, Qt::Key_Return},
         {u"Sonnet"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.modelTier = c.stored;
        for (int round = 0; round < (c.keys.isEmpty() ? 1 : 2); ++round) {
            menu.popup(QPoint(300, 300));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            QWidget* top = QApplication::activePopupWidget();
            ASSERT_NE(top, nullptr);
            QTest::keyClick(top, Qt::Key_Down);
            QTest::keyClick(top, Qt::Key_Down);
            QTest::keyClick(top, Qt::Key_Right);
            ASSERT_TRUE(test::waitUntil([&] {
                return QApplication::activePopupWidget() && QApplication::activePopupWidget() != top;
            })) << "Right opens no submenu";
            if (round == 0 && !c.keys.isEmpty()) {
                for (Qt::Key key : c.keys) QTest::keyClick(QApplication::activePopupWidget(), key);
                ASSERT_TRUE(test::waitUntil([&] { return !QApplication::activePopupWidget(); }));
                continue;
            }
            // A menu is no window of the application's tree: a screen reader
            // reaches it from its focused item (the first tier, as Right
            // opened it).
            QList<test::AccessibleNode> nodes;
            QStringList checked;
            const QStringList tiers = {u"Haiku"_s, u"Sonnet"_s, u"Opus"_s};
            const auto heard = [&] {
                nodes = siblingsOfFocused();
                checked.clear();
                for (const QString& tier : tiers) {
                    const test::AccessibleNode* node = test::findNode(nodes, u"radio button"_s, tier);
                    if (!node || !node->showing) return false;
                    if (node->checked) checked << tier;
                }
                return checked == c.checked;
            };
            EXPECT_TRUE(test::waitUntil(heard, 30000)) << "checked: " << checked.join(u", "_s).toStdString()
                                                       << "\n" << test::describeTree(nodes).toStdString();
            for (const test::AccessibleNode& node : nodes)
                EXPECT_EQ(node.role.toStdString(), "radio button") << node.name.toStdString();
            while (QWidget* open = QApplication::activePopupWidget()) {
                QTest::keyClick(open, Qt::Key_Escape);
                ASSERT_TRUE(test::waitUntil([&] { return QApplication::activePopupWidget() != open; }));
            }
        }
    }
}
