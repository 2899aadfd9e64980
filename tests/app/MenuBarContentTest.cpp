/*
 * Builds the menu from a state the test owns and checks its items, marks, shortcuts and callbacks.
 * MenuBarContent reads the state through a function, so a test changes its local State and calls
 * rebuild() to bring the menu up to date; construction alone already fills it. Triggered items
 * report to a Recorder, which changes no state, so the menu shows a choice only after the test has
 * put it into the state. Rebuilding may replace submenus, which is why items are mostly looked up
 * afresh by text.
 */
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QSet>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include "MenuText.h"
#include "app/MenuBarContent.h"

using namespace corvane;
using State = MenuBarContent::State;

namespace {

using test::item;
using test::itemsOf;

// Collects what the menu calls. The callbacks hold a pointer to this object, so it must outlive
// the MenuBarContent that got them; the tests declare it first for that reason.
struct Recorder {
    QStringList calls;
    std::vector<ModelTier> chosen;
    std::vector<bool> shownStates;

    MenuBarContent::Actions actions() {
        MenuBarContent::Actions a;
        // Two steps: the outer function takes the name, the inner one is the callback that logs
        // it. Keeping the bare pointer is fine because the names are string literals.
        auto record = [this](const char* name) { return [this, name] { calls << QString::fromLatin1(name); }; };
        a.onOpenMain = record("open");
        a.onGrantAccessibility = record("grant");
        a.onOpenSettings = record("settings");
        a.onSendFeedback = record("feedback");
        a.onSignIn = record("signIn");
        a.onSignOut = record("signOut");
        a.onCheckForUpdates = record("updates");
        a.onQuit = record("quit");
        a.onChooseModelTier = [this](ModelTier t) { chosen.push_back(t); };
        a.onSignedInStateShown = [this](bool s) { shownStates.push_back(s); };
        return a;
    }
};

TEST(MenuBarContentTest, ItemsFollowTheState) {
    const QString grant = QStringLiteral("Grant Accessibility\u2026");
    struct Case {
        const char* name;
        State state;
        QStringList expected;
    };
    // The lists use the notation of itemsOf: "-" is a separator and a trailing ">" marks a
    // submenu. Signed out and untrusted, for example, reads Open, -, Grant, -, Settings, Feedback,
    // Sign in, -, Updates, Quit: the grant item brings a separator of its own.
    const QStringList tail{QStringLiteral("Settings\u2026"), QStringLiteral("Send Feedback\u2026")};
    const QStringList end{QStringLiteral("-"), QStringLiteral("Check for Updates\u2026"), QStringLiteral("Quit Quillory")};
    const QStringList head{QStringLiteral("Open Quillory"), QStringLiteral("-")};
    const Case cases[] = {
        {"signed out, trusted", State{false, true, {}, false, {}}, head + tail + QStringList{QStringLiteral("Sign in\u2026")} + end},
        {"signed out, untrusted", State{false, false, {}, false, {}},
         head + QStringList{grant, QStringLiteral("-")} + tail + QStringList{QStringLiteral("Sign in\u2026")} + end},
        {"signed in, trusted", State{true, true, ModelTier::fast, false, {}},
         head + QStringList{QStringLiteral("Model>")} + tail + QStringList{QStringLiteral("Sign out")} + end},
        {"signed in, untrusted", State{true, false, {}, false, {}},
         head + QStringList{QStringLiteral("Model>"), grant, QStringLiteral("-")} + tail + QStringList{QStringLiteral("Sign out")} + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu;
        Recorder rec;
        MenuBarContent content(&menu, rec.actions(), [&] { return c.state; });
        EXPECT_EQ(itemsOf(menu), c.expected);
    }
}

TEST(MenuBarContentTest, ModelSubmenuMarksTheStoredTierAndLocksWhileUnknownOrSaving) {
    // Signed in with no tier known yet, so there is nothing to mark and a choice would have no
    // base to change from.
    State state{true, true, std::nullopt, false, std::nullopt};
    QMenu menu;
    Recorder rec;
    MenuBarContent content(&menu, rec.actions(), [&] { return state; });

    // Looks the submenu up on each call, so no pointer is kept across a rebuild.
    auto model = [&] { return item(menu, QStringLiteral("Model"))->menu(); };
    EXPECT_EQ(itemsOf(*model()), (QStringList{QStringLiteral("Haiku"), QStringLiteral("Sonnet"), QStringLiteral("Opus")}));
    for (QAction* a : model()->actions()) {
        EXPECT_FALSE(a->isChecked());
        EXPECT_FALSE(a->isEnabled());
        // One of three: radio items of one exclusive group.
        ASSERT_NE(a->actionGroup(), nullptr);
        EXPECT_EQ(a->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
        EXPECT_EQ(a->actionGroup(), model()->actions().first()->actionGroup());
    }

    state.modelTier = ModelTier::balanced;
    content.rebuild();
    EXPECT_TRUE(item(*model(), QStringLiteral("Sonnet"))->isChecked());
    EXPECT_FALSE(item(*model(), QStringLiteral("Haiku"))->isChecked());
    EXPECT_TRUE(item(*model(), QStringLiteral("Opus"))->isEnabled());

    item(*model(), QStringLiteral("Sonnet"))->trigger();  // already marked: nothing
    item(*model(), QStringLiteral("Opus"))->trigger();
    // Two triggers but one entry: choosing the marked tier again is not reported.
    ASSERT_EQ(rec.chosen.size(), 1u);
    EXPECT_EQ(rec.chosen[0], ModelTier::great);
    // A checkable action marks itself when triggered. The mark has to be back on Sonnet, because
    // it shows the stored tier, which is still balanced until the state says otherwise.
    EXPECT_TRUE(item(*model(), QStringLiteral("Sonnet"))->isChecked());
    EXPECT_FALSE(item(*model(), QStringLiteral("Opus"))->isChecked());

    state.isSaving = true;
    content.rebuild();
    for (QAction* a : model()->actions()) EXPECT_FALSE(a->isEnabled());

    state.isSaving = false;
    state.inlineError = QStringLiteral("Couldn't save your model.");
    content.rebuild();
    EXPECT_EQ(itemsOf(*model()), (QStringList{QStringLiteral("Haiku"), QStringLiteral("Sonnet"), QStringLiteral("Opus"),
                                              QStringLiteral("-"), QStringLiteral("Couldn't save your model.")}));
    // The error is the last entry and is there to be read, not chosen.
    EXPECT_FALSE(model()->actions().last()->isEnabled());
}

// A tier save ends while the user has the Model submenu open: the submenu
// stays open under the pointer, its items updated in place.
TEST(MenuBarContentTest, AnOpenModelSubmenuStaysOpenWhileATierSaves) {
    State state{true, true, ModelTier::fast, false, std::nullopt};
    QMenu menu;
    Recorder rec;
    MenuBarContent content(&menu, rec.actions(), [&] { return state; });
    menu.popup(QPoint(10, 10));
    // A QPointer turns null when its menu is deleted, so a submenu that was replaced rather than
    // updated is caught below.
    QPointer<QMenu> open = item(menu, QStringLiteral("Model"))->menu();
    open->popup(QPoint(200, 10));
    ASSERT_TRUE(open->isVisible());

    item(*open, QStringLiteral("Opus"))->trigger();
    ASSERT_EQ(rec.chosen.size(), 1u);
    // Plays a save in two steps: first saving with the old tier fast, then finished with great
    // stored. Opus is locked in the first step and available in the second.
    for (const bool saving : {true, false}) {
        state.isSaving = saving;
        state.modelTier = saving ? ModelTier::fast : ModelTier::great;
        content.rebuild();
        // Carries out pending deleteLater() calls now. Without this, a submenu already given up
        // for deletion would still look alive to the checks that follow.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(open) << "saving=" << saving;
        EXPECT_TRUE(open->isVisible());
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(item(menu, QStringLiteral("Model"))->menu(), open.data());
        EXPECT_EQ(item(*open, QStringLiteral("Opus"))->isEnabled(), !saving);
    }
    EXPECT_TRUE(item(*open, QStringLiteral("Opus"))->isChecked());
    EXPECT_FALSE(item(*open, QStringLiteral("Haiku"))->isChecked());

    // An error shown and cleared in place too.
    state.inlineError = QStringLiteral("Couldn't save your model.");
    // The first rebuild adds the separator and the error line, the second takes them out again;
    // the list below must be back to the three tiers.
    content.rebuild();
    state.inlineError.reset();
    content.rebuild();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(itemsOf(*open), (QStringList{QStringLiteral("Haiku"), QStringLiteral("Sonnet"), QStringLiteral("Opus")}));

    // Signing out changes the items: the menu is built anew.
    state.signedIn = false;
    content.rebuild();
    EXPECT_FALSE(item(menu, QStringLiteral("Model")));
}

// Every item has a mnemonic of its own, so the open menu answers a letter.
TEST(MenuBarContentTest, EveryItemHasItsOwnMnemonic) {
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn);
        // Accessibility is not granted in either round, so the grant item takes part in the
        // comparison, once beside the sign-in item and once beside Model and Sign out.
        State state{signedIn, false, ModelTier::fast, false, {}};
        QMenu menu;
        Recorder rec;
        MenuBarContent content(&menu, rec.actions(), [&] { return state; });
        QSet<QString> letters;
        for (QAction* a : menu.actions()) {
            // Separators and disabled entries cannot be chosen by letter, so they need no
            // mnemonic. Only the top level is compared; a submenu has letters of its own.
            if (a->isSeparator() || !a->isEnabled()) continue;
            // Gives the Alt shortcut for the letter after "&", or an empty sequence when the text
            // has none. Equal letters give equal sequences, so the set finds duplicates.
            const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
            EXPECT_FALSE(letters.contains(mnemonic.toString())) << "twice: " << mnemonic.toString().toStdString();
            letters.insert(mnemonic.toString());
        }
    }
}

TEST(MenuBarContentTest, ItemsRunTheirActionsAndCarryTheirShortcuts) {
    // Signed out and untrusted is the state in which both the grant and the sign-in item exist, so
    // one pass can trigger all seven.
    State state{false, false, {}, false, {}};
    QMenu menu;
    Recorder rec;
    MenuBarContent content(&menu, rec.actions(), [&] { return state; });
    for (const char* text : {"Open Quillory", "Grant Accessibility\u2026", "Settings\u2026", "Send Feedback\u2026",
                             "Sign in\u2026", "Check for Updates\u2026", "Quit Quillory"})
        item(menu, QString::fromUtf8(text))->trigger();
    EXPECT_EQ(rec.calls, (QStringList{"open", "grant", "settings", "feedback", "signIn", "updates", "quit"}));
    EXPECT_EQ(item(menu, QStringLiteral("Settings\u2026"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item(menu, QStringLiteral("Quit Quillory"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Sign out is not in the menu until a rebuild has seen the new state.
    state.signedIn = true;
    content.rebuild();
    item(menu, QStringLiteral("Sign out"))->trigger();
    EXPECT_EQ(rec.calls.last(), QStringLiteral("signOut"));
}

TEST(MenuBarContentTest, ProfileRefreshRunsOnFirstShowAndOnEachSignInChange) {
    State state{false, true, {}, false, {}};
    QMenu menu;
    Recorder rec;
    MenuBarContent content(&menu, rec.actions(), [&] { return state; });
    content.rebuild();
    state.signedIn = true;
    content.rebuild();
    content.rebuild();
    state.signedIn = false;
    content.rebuild();
    // Five looks at the state, three reports: construction and the first rebuild share one false,
    // the two signed-in rebuilds share one true, and signing out adds the last false.
    EXPECT_EQ(rec.shownStates, (std::vector<bool>{false, true, false}));
}

}  // namespace
