// The keyboard in the signed-in shell with its real pages: every control of
// the window is reached with Tab and shows its focus ring, each modal layer
// (settings popup, history detail, memories sheet) holds the keyboard, and
// each screen's buttons, the first run's and sign-in's too, answer Alt and a
// letter of their own.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMultiHash>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "EventWaits.h"
#include "ShellTestSupport.h"
#include "data/HistoryClient.h"
#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "core/UserDefaults.h"
#include "onboarding/BusyButton.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/OnboardingFooter.h"
#include "onboarding/OnboardingView.h"
#include "onboarding/PracticeStepView.h"
#include "shell/MainShellView.h"
#include "shell/RootView.h"
#include "shell/widgets/NavRow.h"
#include "pages/CVPromptEngineeringView.h"
#include "pages/PromptOption.h"
#include "shell/ShellPageFactories.h"

using namespace corvane;
using namespace Qt::StringLiterals;

namespace {

class ShellKeyboardTest : public test::ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(showShell());
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = focused() ? focused() : shell.get();
        QTest::keyClick(target, key, mods);
    }
};

}  // namespace

TEST_F(ShellKeyboardTest, TabVisitsEveryShellControlAndEachShowsItsRing) {
    QList<QWidget*> controls{shell->sidebarToggle(), shell->bellButton(), shell->accountButton(),
                             shell->settingsRow(), shell->helpRow()};
    for (NavRow* row : shell->sectionRows()) controls.append(row);
    const QList<QWidget*> round = test::tabRound(shell->sidebarToggle());
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        EXPECT_TRUE(round.contains(control));
        QWidget* elsewhere = control == shell->bellButton() ? shell->accountButton() : shell->bellButton();
        elsewhere->setFocus(Qt::TabFocusReason);
        const int ring = test::changedPixels(control, [&] { control->setFocus(Qt::TabFocusReason); });
        EXPECT_GT(ring, control->width() + control->height());
    }
    // Shift+Tab walks the same round backwards.
    shell->bellButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    QWidget* afterBell = focused();
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused(), shell->bellButton());
    EXPECT_NE(afterBell, shell->bellButton());
}

TEST_F(ShellKeyboardTest, ReturnPressesTheFocusedSidebarRow) {
    NavRow* history = nullptr;
    for (NavRow* row : shell->sectionRows())
        if (row->accessibleName() == u"History"_s) history = row;
    ASSERT_NE(history, nullptr);
    history->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return shell->selection() == MainSection::history; }));
    shell->sidebarToggle()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_TRUE(test::waitUntil([&] { return shell->sidebarCollapsed(); }));
}

// A home card that leads to another page hands the focus on to where that
// page starts, with its ring, never to the sidebar's toggle.
TEST_F(ShellKeyboardTest, AHomeLinkToAnotherPageTakesTheFocusThere) {
    struct Case {
        QString name;
        MainSection section;
    };
    const QList<Case> cases = {{u"Customize shortcut"_s, MainSection::promptEngineering},
                               {u"Memories, "_s, MainSection::memories}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        shell->select(MainSection::home);
        QAbstractButton* link = nullptr;
        for (auto* b : shell->currentPage()->findChildren<QAbstractButton*>())
            if (QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name).startsWith(c.name)) link = b;
        ASSERT_NE(link, nullptr);
        link->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return shell->selection() == c.section; }));
        QWidget* now = focused();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(shell->currentPage()->isAncestorOf(now))
            << "focus on " << QAccessible::queryAccessibleInterface(now)->text(QAccessible::Name).toStdString();
        EXPECT_NE(now, shell->sidebarToggle());
    }
}

TEST_F(ShellKeyboardTest, EachModalLayerHoldsTheKeyboardAndEscapeClosesIt) {
    const auto item = *HistoryClient::Item::fromJson(test::routes::cannedHistoryItem(u"rewrite-1"_s));
    struct Layer {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> layer;
        std::function<bool()> isOpen;
    };
    const Layer layers[] = {
        {"settings popup", [&] { shell->openSettingsPopup(); }, [&] { return shell->settingsLayer(); },
         [&] { return shell->showSettings(); }},
        {"history detail", [&] { shell->openHistoryDetail(item); }, [&] { return shell->historyDetailLayer(); },
         [&] { return shell->historyDetailItem().has_value(); }},
        {"memories add sheet", [&] { shell->setMemoriesShowAdd(true); }, [&] { return shell->memoriesLayer(); },
         [&] { return shell->memoriesShowAdd(); }},
    };
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.name);
        shell->bellButton()->setFocus(Qt::TabFocusReason);
        l.open();
        ASSERT_TRUE(test::waitUntil([&] { return l.layer() && l.layer()->isVisible(); }));
        QWidget* layer = l.layer();
        // The focus moves in at once.
        ASSERT_TRUE(test::waitUntil([&] { return layer->isAncestorOf(focused()); }));
        auto* backdrop = layer->findChild<CVModalBackdrop*>();
        if (!backdrop) backdrop = qobject_cast<CVModalBackdrop*>(layer);
        ASSERT_NE(backdrop, nullptr);
        const qsizetype stops = backdrop->focusChain().size();
        EXPECT_GE(stops, 2);
        // Tab and Shift+Tab go round inside, every stop once, never below.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            QList<QWidget*> visited;
            for (qsizetype i = 0; i < 2 * stops + 1; ++i) {
                press(key);
                ASSERT_TRUE(layer->isAncestorOf(focused())) << "focus left the layer after " << i + 1 << " presses";
                if (!visited.contains(focused())) visited.append(focused());
            }
            EXPECT_EQ(visited.size(), stops);
        }
        // A widget of the covered page that asks for the focus does not get it.
        shell->accountButton()->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(test::waitUntil([&] { return layer->isAncestorOf(focused()); }));
        // Escape closes the layer and the focus goes back where it was.
        press(Qt::Key_Escape);
        EXPECT_TRUE(test::waitUntil([&] { return !l.isOpen(); }));
        EXPECT_TRUE(test::waitUntil([&] { return focused() == shell->bellButton(); }));
    }
}

TEST_F(ShellKeyboardTest, SpaceUnderTheSettingsPopupChangesNothingBelow) {
    shell->select(MainSection::promptEngineering);
    auto* page = qobject_cast<CVPromptEngineeringView*>(shell->currentPage());
    if (!page) page = shell->currentPage()->findChild<CVPromptEngineeringView*>();
    ASSERT_NE(page, nullptr);
    PromptOption* option = nullptr;
    // Once the profile has loaded, a model the user is not on.
    ASSERT_TRUE(test::waitUntil([&] {
        for (ModelTier::Value tier : ModelTier::allCases)
            if (PromptOption* o = page->modelOption(tier); o && o->isEnabled() && !o->isSelected()) option = o;
        return option != nullptr;
    }, 10000));
    option->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(option->hasFocus());
    shell->openSettingsPopup();
    ASSERT_TRUE(test::waitUntil([&] { return shell->settingsLayer() && shell->settingsLayer()->isAncestorOf(focused()); }));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(focused(), Qt::Key_Space);
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    // The keys are handled as they are sent; what they queue runs before this
    // returns, and a change would be a save still on its way.
    ASSERT_TRUE(test::roundTrip());
    EXPECT_FALSE(account->isSaving()) << "no change went out";
    for (const auto& request : fixture.requests("/api/profiles_user")) EXPECT_NE(request.method, "PATCH");
    EXPECT_FALSE(option->isSelected());
}

namespace {

// A push button (not an icon, a row or a link) whose label is widgets of its
// own with one text among them: a filled pill, a title beside a symbol.
bool labelledByItsOwnText(QAbstractButton* button) {
    auto* pushButton = qobject_cast<CVButton*>(button);
    if (!pushButton || !button->layout()) return false;
    const CVButtonStyle& style = pushButton->buttonStyle();
    if (!std::holds_alternative<CVProminentButtonStyle>(style) && !std::holds_alternative<CVBorderedProminentButtonStyle>(style) &&
        !std::holds_alternative<CVBorderedButtonStyle>(style))
        return false;
    int texts = 0;
    for (CVText* text : button->findChildren<CVText*>()) texts += text->isVisibleTo(button) && !text->text().isEmpty();
    return texts == 1;
}

// The Alt letters of the text buttons a person can press in `root` now,
// leaving out what a modal layer covers when `root` is the window.
QMultiHash<QKeySequence, QString> mnemonics(QWidget* root, QStringList& withoutOne) {
    QMultiHash<QKeySequence, QString> letters;
    for (QWidget* w : test::usableControls(root)) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button) continue;
        if (button->text().isEmpty()) {
            if (labelledByItsOwnText(button)) withoutOne << button->accessibleName();
            continue;
        }
        // A chip that shows the value chosen in its menu, as a combo box does.
        if (button->inherits("corvane::MemoriesMenuChip")) continue;
        bool covered = false;
        for (QWidget* up = button->parentWidget(); up && up != root; up = up->parentWidget())
            covered = covered || qobject_cast<CVModalBackdrop*>(up);
        if (covered) continue;
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (letter.isEmpty()) withoutOne << button->text();
        else letters.insert(letter, button->text());
    }
    return letters;
}

}  // namespace

// Every text button of each screen answers Alt and a letter of its own; with
// a layer open, only the layer's buttons answer.
TEST_F(ShellKeyboardTest, EachScreensTextButtonsHaveTheirOwnMnemonic) {
    const auto item = *HistoryClient::Item::fromJson(test::routes::cannedHistoryItem(u"rewrite-1"_s));
    struct Screen {
        const char* name;
        std::function<void()> show;
        std::function<QWidget*()> root;
    };
    auto window = [&]() -> QWidget* { return shell.get(); };
    const Screen screens[] = {
        {"home", [&] { shell->select(MainSection::home); }, window},
        {"memories", [&] { shell->select(MainSection::memories); }, window},
        {"prompt", [&] { shell->select(MainSection::promptEngineering); }, window},
        {"history", [&] { shell->select(MainSection::history); }, window},
        {"settings popup", [&] { shell->openSettingsPopup(); }, [&] { return shell->settingsLayer(); }},
        {"history detail", [&] { shell->dismissSettings(); shell->openHistoryDetail(item); },
         [&] { return shell->historyDetailLayer(); }},
        {"memories sheet", [&] { shell->closeHistoryDetail(); shell->setMemoriesShowAdd(true); },
         [&] { return shell->memoriesLayer(); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.show();
        ASSERT_TRUE(test::waitUntil([&] { return screen.root() && screen.root()->isVisible(); }));
        QStringList withoutOne;
        const auto letters = mnemonics(screen.root(), withoutOne);
        EXPECT_TRUE(withoutOne.isEmpty()) << "no mnemonic: " << withoutOne.join(u", "_s).toStdString();
        for (const QKeySequence& letter : letters.uniqueKeys())
            EXPECT_EQ(letters.count(letter), 1) << letter.toString().toStdString() << " on "
                                                << QStringList(letters.values(letter)).join(u", "_s).toStdString();
    }
    shell->setMemoriesShowAdd(false);
    ASSERT_TRUE(test::waitUntil([&] { return !shell->memoriesShowAdd(); }));

    // Over home, whose "Customize shortcut" takes Alt+S, the settings popup
    // keeps Alt+S for its own Save: home never hears it.
    shell->select(MainSection::home);
    shell->openSettingsPopup();
    ASSERT_TRUE(test::waitUntil([&] { return shell->settingsLayer() && shell->settingsLayer()->isAncestorOf(focused()); }));
    // Alt letters answer only in the window in front.
    shell->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(test::roundTrip());
    EXPECT_EQ(shell->selection(), MainSection::home);
    EXPECT_TRUE(shell->showSettings());
    // Closed, the same keys reach home's button again at once, while the
    // popup is still fading out.
    theme::setAnimationsEnabled(true);
    press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !shell->showSettings(); }));
    press(Qt::Key_S, Qt::AltModifier);
    theme::setAnimationsEnabled(false);
    EXPECT_TRUE(test::waitUntil([&] { return shell->selection() == MainSection::promptEngineering; }));
}

namespace {

class FirstRunKeyboardTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The sign-in form's code is asked of the fixture too.
        qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
    }
    void TearDown() override {
        root.reset();
        UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
        qunsetenv("QUILLORY_AUTH_URL");
        ShellTest::TearDown();
    }
    bool showRoot(bool firstRun) {
        if (firstRun) UserDefaults::standard().remove(QString::fromLatin1(RootView::onboardingCompleteKey));
        else UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
        root = std::make_unique<RootView>();
        root->resize(1100, 720);
        root->show();
        root->activateWindow();
        return QTest::qWaitForWindowActive(root.get());
    }
    OnboardingView* firstRun() const { return qobject_cast<OnboardingView*>(root->currentPage()); }
    OnboardingFooter* footer() const { return firstRun() ? firstRun()->findChild<OnboardingFooter*>() : nullptr; }
    MagicLinkForm* form() const { return root->currentPage()->findChild<MagicLinkForm*>(); }
    // Shows the first run's `step`; false when it does not come.
    bool showStep(OnboardingViewModel::Step step) {
        if (!root && !showRoot(true)) return false;
        if (!firstRun()) return false;
        firstRun()->model().setStep(step);
        return test::waitUntil([&] { return firstRun()->model().step() == step; });
    }

    std::unique_ptr<RootView> root;
};

}  // namespace

// The filled buttons whose label is a pill or a row of widgets of their own:
// Alt and the underlined letter press them, a screen reader reads the title
// without the mark, and no other button of the screen answers that letter.
TEST_F(FirstRunKeyboardTest, FilledButtonsAnswerAltAndTheirLetter) {
    using Step = OnboardingViewModel::Step;
    struct Case {
        const char* screen;
        std::function<QAbstractButton*()> show;  // shows the screen, hands back the button
        Qt::Key letter;
        QString name;
    };
    // The form's send button, with an address to send to.
    auto sendButton = [&](bool firstRunStep) -> QAbstractButton* {
        if (firstRunStep ? !showStep(Step::signIn) : !showRoot(false)) return nullptr;
        MagicLinkForm* f = form();
        if (!f) return nullptr;
        f->emailField()->setText(u"ada.lovelace@example.com"_s);
        return f->sendButton();
    };
    const Case cases[] = {
        {"first run, welcome", [&]() -> QAbstractButton* { return showStep(Step::welcome) ? footer()->forwardButton() : nullptr; },
         Qt::Key_G, u"Get started"_s},
        {"first run, sign-in step", [&] { return sendButton(true); }, Qt::Key_E, u"Continue with email"_s},
        {"first run, practice", [&]() -> QAbstractButton* {
             auto* step = showStep(Step::practice) ? firstRun()->findChild<PracticeStepView*>() : nullptr;
             return step ? step->sharpenButton() : nullptr;
         },
         Qt::Key_S, u"Sharpen it"_s},
        {"first run, practice", [&]() -> QAbstractButton* { return showStep(Step::practice) ? footer()->forwardButton() : nullptr; },
         Qt::Key_C, u"Continue"_s},
        {"first run, done", [&]() -> QAbstractButton* { return showStep(Step::done) ? footer()->completeButton() : nullptr; },
         Qt::Key_O, u"Open Quillory"_s},
        {"sign-in, e-mail", [&] { return sendButton(false); }, Qt::Key_E, u"Continue with email"_s},
        {"sign-in, code", [&]() -> QAbstractButton* {
             MagicLinkForm* f = form();
             if (!f || !test::waitUntil([&] { return f->stage() == MagicLinkForm::Stage::code; }, 20000)) return nullptr;
             f->codeField()->setText(u"000000"_s);  // a wrong code: pressing it signs nobody in
             return f->verifyButton();
         },
         Qt::Key_V, u"Verify"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QAbstractButton* button = c.show();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return button->isVisible() && button->isEnabled(); }));
        QStringList withoutOne;
        const auto letters = mnemonics(root.get(), withoutOne);
        EXPECT_TRUE(withoutOne.isEmpty()) << "no mnemonic: " << withoutOne.join(u", "_s).toStdString();
        const QKeySequence alt(Qt::AltModifier | c.letter);
        EXPECT_EQ(letters.count(alt), 1) << alt.toString().toStdString() << " on "
                                         << QStringList(letters.values(alt)).join(u", "_s).toStdString();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(root.get(), c.letter, Qt::AltModifier);
        EXPECT_TRUE(test::waitUntil([&] { return clicked.count() == 1; })) << "Alt did not press " << c.name.toStdString();
    }
}
