/*
 * Exercises CVPromptEngineeringView over a real AccountStore: clicks and key presses go into the
 * page, and the checks read the page, the store, the preferences and the requests that reached the
 * fixture service. Output style, model and history travel from page to store to service and back,
 * so tests that change them first wait for loaded(). The shortcut and the smart context switch
 * need no profile and are tested right after build(). The shortcut goes through the global
 * MainHotkeyAccess::rebind hook and UserDefaults::standard(), while smart context is kept in the
 * fixture's own defaults.
 */
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EventWaits.h"
#include "FixtureService.h"
#include "PromptTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "account/AccountStore.h"
#include "account/ProfilesUserClient.h"
#include "capture/HotkeyBinding.h"
#include "capture/HotkeyRecorder.h"
#include "capture/MainHotkeyAccess.h"
#include "core/UserDefaults.h"
#include "design/CVButton.h"
#include "design/CVKeyCap.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/CVCardStyle.h"
#include "pages/CVPromptEngineeringView.h"
#include "pages/PromptOption.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

// Written out here rather than taken from the page, so renaming a stored key makes these tests
// fail instead of passing unnoticed.
const QString keyCodeKey = u"Corvane.hotkey.keyCode"_s;
const QString modifiersKey = u"Corvane.hotkey.modifiers"_s;
const QString smartKey = QString::fromLatin1(CVPromptEngineeringView::smartContextKey);

QStringList capLabels(const CVPromptEngineeringView& page) {
    QStringList labels;
    for (auto* cap : page.keyCapWidgets()) labels << cap->label();
    return labels;
}

// The page over a real account store that talks to the fixture service as a
// signed-in user; the main hotkey's rebinding is the app's, replaced here by a
// recorder of the bindings asked for.
class PromptPageTest : public ::testing::Test {
protected:
    // The standard preferences outlive a test, so a shortcut saved by an earlier one is removed;
    // otherwise the page would not start from the default.
    void SetUp() override {
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return u"tok-1"_s; });
        UserDefaults::standard().remove(keyCodeKey);
        UserDefaults::standard().remove(modifiersKey);
        // The page reads the answer as an error text, and nullopt as success. Each call is
        // recorded, even a refused one, so rebinds counts the attempts.
        MainHotkeyAccess::rebind = [this](const HotkeyBinding& binding) -> std::optional<QString> {
            rebinds.push_back(binding);
            return rebindAnswer;
        };
    }
    // The page goes before the store it was built on, and the hook before the fixture, because its
    // lambda holds this.
    void TearDown() override {
        page.reset();
        store.reset();
        MainHotkeyAccess::rebind = nullptr;
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
    }

    // A second call stands for a new visit: the page is replaced but the store stays, with the
    // values it has loaded. The probe is set before the page is shown, so that probes also counts
    // a call made on showing.
    void build(bool show = true) {
        if (!store) store = std::make_unique<AccountStore>(test::fixtureAccountService(), defaults, nullptr);
        page = std::make_unique<CVPromptEngineeringView>(*store, defaults);
        page->setPermissionProbe([this] {
            ++probes;
            return false;
        });
        page->resize(900, 1000);
        if (show) page->show();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with an
    // unloaded page.
    void loaded() {
        build();
        ASSERT_TRUE(test::waitUntil([&] { return store->outputStyle().has_value(); }));
    }

    FixtureService fixture;
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<CVPromptEngineeringView> page;
    std::vector<HotkeyBinding> rebinds;
    std::optional<QString> rebindAnswer;
    int probes = 0;
};

}  // namespace

TEST_F(PromptPageTest, BeforeTheProfileLoadsNothingIsMarkedAndNoOptionTakesATap) {
    fixture.scriptOnce("GET", "/api/profiles_user", [] {
        auto reply = FixtureService::json(500, std::string("{}"));
        return reply;
    }());
    build();
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 1; }));
    // The failed answer is handled in the event loop's time, and leaves nothing
    // to wait for: only time passing lets the checks see the state after it.
    test::waitUntil([] { return false; }, 200);

    for (OutputStyle::Value style : OutputStyle::allCases) {
        auto* option = page->outputStyleOption(style);
        EXPECT_FALSE(option->isSelected());
        EXPECT_FALSE(option->isEnabled());
        QTest::mouseClick(option, Qt::LeftButton);
    }
    // Model tiles are checked for dimming and not for being enabled: the two differ, as a selected
    // tile stays undimmed while it is locked.
    for (ModelTier::Value tier : ModelTier::allCases) {
        auto* option = page->modelOption(tier);
        EXPECT_FALSE(option->isSelected());
        EXPECT_TRUE(option->isDimmed());
        QTest::mouseClick(option, Qt::LeftButton);
    }
    EXPECT_TRUE(page->historyChecking()->isVisible());
    EXPECT_FALSE(page->historyToggle()->isVisible());
    // A change would be a save on its way by now.
    ASSERT_TRUE(test::roundTrip());
    EXPECT_FALSE(store->isSaving());
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1) << "no change went out";
}

TEST_F(PromptPageTest, ShowingThePageRefreshesOnceAndMarksTheStoresValues) {
    loaded();
    // These are the values of the fixture's own profile, as nothing is scripted here.
    EXPECT_TRUE(page->outputStyleOption(OutputStyle::standard)->isSelected());
    EXPECT_TRUE(page->modelOption(ModelTier::fast)->isSelected());
    EXPECT_FALSE(page->modelOption(ModelTier::great)->isDimmed());
    EXPECT_TRUE(page->historyToggle()->isVisible());
    EXPECT_TRUE(page->historyToggle()->isOn());
    EXPECT_FALSE(page->inlineErrorText()->isVisible());

    // Another visit: a new page, no second request.
    build();
    // A second request would go out over the network: only time passing shows none does.
    test::waitUntil([] { return false; }, 200);
    // build() kept the store, whose values are already loaded, so the count stays at the first
    // visit's one.
    EXPECT_EQ(fixture.count("/api/profiles_user"), 1);
}

TEST_F(PromptPageTest, ARefusedStyleMarksAtOnceThenMovesBackAndShowsTheStoresError) {
    loaded();
    // The delay leaves 0.3 seconds in which the new choice is marked but not yet refused; the
    // checks of the locked state must run inside it.
    auto refused = FixtureService::json(500, std::string(R"({"error":"boom"})"));
    refused.delaySeconds = 0.3;
    fixture.scriptOnce("PATCH", "/api/profiles_user", refused);

    QTest::mouseClick(page->outputStyleOption(OutputStyle::detailed), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return page->outputStyleOption(OutputStyle::detailed)->isSelected(); }));
    // While it is saved every option is locked; unselected models are dimmed, the selected one is not.
    EXPECT_FALSE(page->outputStyleOption(OutputStyle::standard)->isSelected());
    EXPECT_FALSE(page->outputStyleOption(OutputStyle::terse)->isEnabled());
    EXPECT_FALSE(page->modelOption(ModelTier::fast)->isEnabled());
    EXPECT_FALSE(page->modelOption(ModelTier::fast)->isDimmed());
    EXPECT_TRUE(page->modelOption(ModelTier::balanced)->isDimmed());
    EXPECT_FALSE(page->historyToggle()->isEnabled());

    ASSERT_TRUE(test::waitUntil([&] { return page->outputStyleOption(OutputStyle::standard)->isSelected(); }));
    EXPECT_FALSE(page->outputStyleOption(OutputStyle::detailed)->isSelected());
    EXPECT_TRUE(page->inlineErrorText()->isVisible());
    EXPECT_EQ(page->inlineErrorText()->text(), store->inlineError().value_or(QString()));
    // Without this, the comparison above would also hold with no error at all, as both sides would
    // be empty.
    EXPECT_FALSE(page->inlineErrorText()->text().isEmpty());
    EXPECT_TRUE(page->outputStyleOption(OutputStyle::terse)->isEnabled());
}

TEST_F(PromptPageTest, ModelAndHistoryChangesReachTheService) {
    loaded();
    QTest::mouseClick(page->modelOption(ModelTier::great), Qt::LeftButton);
    // The load was the first request, so the change is the second. The count rises when the
    // request arrives, which is before its answer is handled, hence the second wait for the save
    // to finish.
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return !store->isSaving(); }));
    EXPECT_EQ(fixture.requests("/api/profiles_user").back().json().value(u"default_model"_s).toString(),
              ModelTier(ModelTier::great).modelId());
    EXPECT_TRUE(page->modelOption(ModelTier::great)->isSelected());

    QTest::mouseClick(page->historyToggle(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return fixture.count("/api/profiles_user") >= 3; }));
    ASSERT_TRUE(test::waitUntil([&] { return !store->isSaving(); }));
    // Compared as a JSON value, since toBool() would also give false if the field were absent.
    EXPECT_EQ(fixture.requests("/api/profiles_user").back().json().value(u"history_enabled"_s), QJsonValue(false));
    EXPECT_FALSE(page->historyToggle()->isOn());
    EXPECT_EQ(store->historyEnabled(), false);
}

TEST_F(PromptPageTest, SmartContextStoresTheSwitchAndProbesOnlyWhenTurnedOn) {
    build();
    EXPECT_FALSE(page->smartContextToggle()->isOn());
    EXPECT_TRUE(page->smartContextNote()->isHidden());
    QTest::mouseClick(page->smartContextToggle(), Qt::LeftButton);
    // optionalBool tells a stored false from a switch never stored, which the check after the
    // second click needs.
    EXPECT_EQ(defaults.optionalBool(smartKey), true);
    EXPECT_EQ(probes, 1);
    // Said once, next to the switch: which browsers send no address.
    EXPECT_FALSE(page->smartContextNote()->isHidden());
    EXPECT_TRUE(page->smartContextNote()->text().contains(QStringLiteral("--force-renderer-accessibility")));

    QTest::mouseClick(page->smartContextToggle(), Qt::LeftButton);
    EXPECT_EQ(defaults.optionalBool(smartKey), false);
    EXPECT_EQ(probes, 1) << "turning it off runs nothing";
    EXPECT_TRUE(page->smartContextNote()->isHidden());

    // Set in the preferences before the page is built, so the switch is on without a click and the
    // counter shows whether building or showing probes.
    defaults.setBool(smartKey, true);
    probes = 0;
    build();
    EXPECT_TRUE(page->smartContextToggle()->isOn());
    EXPECT_EQ(probes, 0) << "opening the page with the switch on runs nothing";
}

TEST_F(PromptPageTest, ARecordedShortcutIsRegisteredThenSavedThenShown) {
    build();
    EXPECT_EQ(capLabels(*page), (QStringList{u"Ctrl"_s, u"Alt"_s, u"Space"_s}));

    QTest::mouseClick(page->changeButton(), Qt::LeftButton);
    ASSERT_TRUE(page->isRecording());
    EXPECT_TRUE(page->recorder()->isVisible());

    // Shift alone is refused by the recorder: still recording, nothing registered.
    QTest::keyClick(page->recorder(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_TRUE(page->isRecording());
    EXPECT_TRUE(rebinds.empty());

    // Qt's Meta is the Super key here. Shift and Super together make modifiers 0x300, which is the
    // 768 stored below, and K has key code 40.
    QTest::keyClick(page->recorder(), Qt::Key_K, Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_FALSE(page->isRecording());
    ASSERT_EQ(rebinds.size(), 1u);
    EXPECT_EQ(rebinds[0], (HotkeyBinding{40, 0x300}));
    EXPECT_EQ(UserDefaults::standard().integer(keyCodeKey), 40);
    EXPECT_EQ(UserDefaults::standard().integer(modifiersKey), 768);
    EXPECT_EQ(capLabels(*page), (QStringList{u"Shift"_s, u"Super"_s, u"K"_s}));
    EXPECT_FALSE(page->shortcutError());
    EXPECT_FALSE(page->shortcutErrorText()->isVisible());
    EXPECT_EQ(page->focusWidget(), page->changeButton());

    // The same combination again counts as success and is written again.
    UserDefaults::standard().remove(keyCodeKey);
    // The key code was just removed, so 40 can come back only through a new write. Skipping the
    // save for an unchanged shortcut would fail here.
    page->startRecording();
    page->applyCapturedShortcut(40, 0x300);
    EXPECT_FALSE(page->shortcutError());
    EXPECT_EQ(UserDefaults::standard().integer(keyCodeKey), 40);
}

TEST_F(PromptPageTest, EscapeInTheRecorderKeepsTheShortcutAndReturnsToChange) {
    build();
    QTest::mouseClick(page->changeButton(), Qt::LeftButton);
    ASSERT_TRUE(page->isRecording());
    // Escape comes first, because it expects no rebind and nothing saved; the Ctrl case records
    // one rebind that later checks would see.
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool cancels;
    };
    // Escape alone gives up; with Ctrl or Alt it is a combination like any other.
    for (const Case& c : {Case{"Escape", Qt::NoModifier, true}, Case{"Ctrl+Escape", Qt::ControlModifier, false}}) {
        SCOPED_TRACE(c.name);
        if (!page->isRecording()) page->startRecording();
        QTest::keyClick(page->recorder(), Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(page->isRecording(), false);
        EXPECT_EQ(rebinds.size(), c.cancels ? 0u : 1u);
        if (c.cancels) {
            EXPECT_FALSE(page->recorder()->isVisible());
            EXPECT_EQ(capLabels(*page), (QStringList{u"Ctrl"_s, u"Alt"_s, u"Space"_s}));
            EXPECT_FALSE(UserDefaults::standard().contains(keyCodeKey)) << "nothing saved";
            EXPECT_FALSE(page->shortcutError());
        }
    }
}

TEST_F(PromptPageTest, ARefusedShortcutKeepsTheOldOneAndSaysWhy) {
    const QString refusal = u"Couldn't register that shortcut. It may be reserved by your desktop."_s;
    struct Case {
        const char* name;
        bool delegatePresent;
        QString expected;
    };
    // The case without a hook comes last, as nothing in the loop sets the hook again.
    for (const Case& c : {Case{"refused", true, refusal},
                          Case{"no delegate", false, CVPromptEngineeringView::delegateUnavailableText}}) {
        SCOPED_TRACE(c.name);
        rebinds.clear();
        rebindAnswer = refusal;
        if (!c.delegatePresent) MainHotkeyAccess::rebind = nullptr;
        build();
        page->startRecording();
        page->applyCapturedShortcut(8, 0x1000);

        EXPECT_FALSE(page->isRecording());
        // Refused: the hook's own text is shown as it is. No hook: the refusal set above is never
        // read, and the page's fixed text appears.
        EXPECT_EQ(page->shortcutError(), c.expected);
        EXPECT_TRUE(page->shortcutErrorText()->isVisible());
        EXPECT_EQ(page->shortcutErrorText()->text(), c.expected);
        EXPECT_EQ(page->binding(), HotkeyBinding::defaultBinding());
        EXPECT_EQ(capLabels(*page), (QStringList{u"Ctrl"_s, u"Alt"_s, u"Space"_s}));
        EXPECT_FALSE(UserDefaults::standard().contains(keyCodeKey)) << "nothing saved";
        EXPECT_EQ(rebinds.size(), c.delegatePresent ? 1u : 0u);
        // Back on the control that started it, not on whatever follows the recorder.
        EXPECT_EQ(page->focusWidget(), page->changeButton())
            << (page->focusWidget() ? page->focusWidget()->metaObject()->className() : "nothing");

        // "Change" clears the text and opens the recorder.
        QTest::mouseClick(page->changeButton(), Qt::LeftButton);
        EXPECT_TRUE(page->isRecording());
        EXPECT_FALSE(page->shortcutError());
        EXPECT_FALSE(page->shortcutErrorText()->isVisible());
    }
}

TEST_F(PromptPageTest, AKeyWithoutANameIsOneCapAndANewVisitStartsFromTheStoredShortcut) {
    build();
    page->startRecording();
    // Key code 99 has no name, so its cap shows the number, while modifiers 0x800 still read as
    // Alt. rebindAnswer is empty, so the shortcut is accepted and saved.
    page->applyCapturedShortcut(99, 0x800);
    EXPECT_EQ(capLabels(*page), (QStringList{u"Alt"_s, u"Key#99"_s}));

    // Leaving while recording saves nothing; the next page shows the stored shortcut.
    page->startRecording();
    build();
    EXPECT_FALSE(page->isRecording());
    EXPECT_FALSE(page->shortcutError());
    EXPECT_FALSE(page->recorder()->isVisible());
    EXPECT_EQ(capLabels(*page), (QStringList{u"Alt"_s, u"Key#99"_s}));
}

TEST_F(PromptPageTest, LongCaptionsAndErrorsWrapInsteadOfBeingCut) {
    loaded();
    page->startRecording();
    // Six repeats make the error too long for one line at the narrow width set below.
    rebindAnswer = u"Couldn't register that shortcut. "_s.repeated(6);
    page->applyCapturedShortcut(8, 0x1000);
    page->resize(560, 1000);
    // The card grows with its content: every model tile shows whole inside it,
    // above the card's bottom padding.
    CVCardStyle* card = nullptr;
    // Climbs from the tile through its parents to the nearest card; the assert stops the test if
    // there is none.
    for (QWidget* w = page->modelOption(ModelTier::great); w && !card; w = w->parentWidget()) card = qobject_cast<CVCardStyle*>(w);
    ASSERT_TRUE(card);
    // Gives the first tile that does not fit, or nullopt when all do. A tile must be as high as
    // its text needs at its width, and its bottom edge, in card coordinates, must not reach into
    // the padding: in a card 400 high with padding 20, 380 passes and 381 does not.
    auto cut = [&]() -> std::optional<QString> {
        for (ModelTier::Value tier : ModelTier::allCases) {
            auto* option = page->modelOption(tier);
            if (option->height() < option->heightForWidth(option->width())) return option->title() + u" is shorter than its text"_s;
            const int bottom = option->mapTo(card, QPoint(0, option->height())).y();
            if (bottom > card->height() - int(card->padding()))
                return option->title() + u" ends at %1 in a card %2 high"_s.arg(bottom).arg(card->height());
        }
        return std::nullopt;
    };
    // Layouts settle in the event loop after a resize, so the check is repeated until nothing is
    // cut. On failure cut() runs once more to name the tile.
    EXPECT_TRUE(test::waitUntil([&] { return !cut(); })) << cut().value_or(QString()).toStdString();
    EXPECT_GT(page->modelOption(ModelTier::great)->height(), 78) << "the caption wraps, the tile grows";
    auto* error = page->shortcutErrorText();
    EXPECT_GT(error->visibleLines(error->width()).size(), 1);
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
}
