// The main window's content as the app builds it: the app's own session
// (the app's keychain item in the test's keyring, the fixture's auth), the
// real sign-in screen, the real shell with the real pages, and the app's
// memories store, driven the way a person would.
#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "AccountTestSupport.h"
#include "QtTestSupport.h"
#include "account/AuthClient.h"
#include "account/SessionKeychain.h"
#include "app/CVMainWindow.h"
#include "capture/MainHotkeyAccess.h"
#include "core/UserDefaults.h"
#include "data/HistoryViewModel.h"
#include "data/MemoriesStore.h"
#include "design/CVButton.h"
#include "shell/MainShellView.h"
#include "shell/widgets/NavRow.h"
#include "memories/CVMemoriesModalLayer.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoryEditorSheet.h"
#include "memories/MemoryRowView.h"
#include "onboarding/BusyButton.h"
#include "onboarding/MagicLinkForm.h"
#include "onboarding/SignInShowcase.h"
#include "onboarding/SignInView.h"
#include "pages/CVPromptEngineeringView.h"
#include "pages/PromptOption.h"
#include "shell/RootView.h"
#include "shell/SessionBridge.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
namespace routes = corvane::test::routes;
using Showing = CVMemoriesModalLayer::Showing;

namespace {

// The service's memories, one list per user (named by the bearer token).
class MemoriesPerUser {
public:
    explicit MemoriesPerUser(FixtureService& fixture) {
        fixture.handle("GET", "/api/memories", [this](const FixtureService::Request& r) { return answer(r, std::nullopt); });
        fixture.handle("PATCH", "/api/memories", [this](const FixtureService::Request& r) {
            return answer(r, r.json().value(u"custom_memories"_s).toArray());
        });
    }
    void set(const QString& user, const QJsonArray& list) {
        std::lock_guard lock(mutex_);
        lists_[user] = list;
    }
    QJsonArray of(const QString& user) const {
        std::lock_guard lock(mutex_);
        const auto it = lists_.find(user);
        return it == lists_.end() ? QJsonArray{} : it->second;
    }
    QStringList instructionsOf(const QString& user) const {
        QStringList out;
        for (const auto& m : of(user)) out << m.toObject().value(u"instruction"_s).toString();
        return out;
    }

private:
    FixtureService::Reply answer(const FixtureService::Request& request, std::optional<QJsonArray> write) {
        const auto header = request.header("Authorization").value_or(std::string());
        const auto claims = routes::accessTokenClaims(QString::fromStdString(header.substr(header.find(' ') + 1)));
        if (!claims) return FixtureService::json(401, std::string("{}"));
        const QString user = claims->value(u"sub"_s).toString();
        std::lock_guard lock(mutex_);
        if (write) lists_[user] = *write;
        return FixtureService::json(200, QJsonObject{{u"presets"_s, QJsonArray{}},
                                                     {u"custom"_s, lists_[user]},
                                                     {u"composed_preview"_s, u""_s}});
    }

    mutable std::mutex mutex_;
    std::map<QString, QJsonArray> lists_;
};

class AssembledRootViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test runs in a process of its own: the app's shared session
        // is made here, on the fixture.
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        qputenv("QUILLORY_AUTH_URL", fixture.baseUrl().toUtf8());
        QCoro::waitFor(SessionKeychain::standard().clear());
        UserDefaults::standard().setBool(QString::fromLatin1(RootView::onboardingCompleteKey), true);
    }
    void TearDown() override {
        root.reset();
        QCoro::waitFor(SessionKeychain::standard().clear());
    }

    // What the app does at its start, then the main window's content.
    void open() {
        SessionBridge::shared();
        root = std::make_unique<RootView>();
        root->resize(1000, 700);
        root->show();
    }
    SignInView* signInView() const { return qobject_cast<SignInView*>(root->currentPage()); }
    MainShellView* shell() const { return qobject_cast<MainShellView*>(root->currentPage()); }

    // Through the form: the address, "Continue with email", the code, "Verify".
    void signInWithTheForm(const QString& email) {
        SignInView* view = signInView();
        ASSERT_TRUE(view);
        MagicLinkForm* form = view->form();
        QTest::keyClicks(form->emailField(), email);
        QTest::mouseClick(form->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return form->stage() == MagicLinkForm::Stage::code; })) << "no code was sent";
        QTest::keyClicks(form->codeField(), QString::fromLatin1(routes::validEmailCode));
        QTest::mouseClick(form->verifyButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return root->screen() == RootView::Screen::shell; })) << "not signed in";
    }

    CVMemoriesView* openMemoriesPage() {
        MainShellView* s = shell();
        if (!s) return nullptr;
        for (auto* row : s->sectionRows())
            if (row->objectName() == rawValue(MainSection::memories)) QTest::mouseClick(row, Qt::LeftButton);
        return qobject_cast<CVMemoriesView*>(s->currentPage());
    }
    CVMemoriesModalLayer* layer() const { return shell() ? qobject_cast<CVMemoriesModalLayer*>(shell()->memoriesLayer()) : nullptr; }
    MemoryEditorSheet* sheet() const { return layer() ? layer()->sheet() : nullptr; }
    MemoryRowView* rowWith(CVMemoriesView* page, const QString& instruction) const {
        for (auto* row : page->rows())
            if (row->memory().instruction == instruction) return row;
        return nullptr;
    }

    // Writes `text` in the open sheet and presses its primary button.
    void saveSheet(const QString& text, const QString& primaryTitle) {
        ASSERT_TRUE(sheet());
        EXPECT_EQ(sheet()->primaryButton()->text(), u'&' + primaryTitle);
        sheet()->setContent(text);
        QTest::mouseClick(sheet()->primaryButton(), Qt::LeftButton);
    }
    void cancelSheet() {
        ASSERT_TRUE(sheet());
        QTest::mouseClick(sheet()->cancelButton(), Qt::LeftButton);
    }

    FixtureService fixture;
    MemoriesPerUser memories{fixture};
    std::unique_ptr<RootView> root;
    const QString ada = u"ada@example.com"_s;
    const QString bob = u"bob@example.com"_s;
};

TEST_F(AssembledRootViewTest, SignInTwoMemoriesSignOutAndTheNextUserStartsClean) {
    open();
    ASSERT_EQ(root->screen(), RootView::Screen::signIn);
    signInView()->showcase()->advanceSlide();
    signInView()->showcase()->advanceSlide();
    signInWithTheForm(ada);

    CVMemoriesView* page = openMemoriesPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return !MemoriesStore::shared().isLoading(); }));
    ASSERT_EQ(page->content(), CVMemoriesView::Content::empty);

    // Add, then Add again on the same visit, cancel, and add a second one.
    QTest::mouseClick(page->emptyAddButton(), Qt::LeftButton);
    ASSERT_TRUE(layer());
    EXPECT_EQ(layer()->showing(), Showing::add);
    saveSheet(u"Use British spelling."_s, u"Add"_s);
    ASSERT_TRUE(test::waitUntil([&] { return memories.of(routes::fixtureUserId(ada)).size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == 1 && !MemoriesStore::shared().isSaving(); }));
    EXPECT_FALSE(layer()) << "the layer goes with its sheet";

    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(layer()) << "Add opens the add sheet again on the same visit";
    EXPECT_EQ(layer()->showing(), Showing::add);
    QPointer<CVMemoriesModalLayer> closing = layer();
    cancelSheet();
    EXPECT_FALSE(layer());
    // The layer fades out with its sheet before it goes.
    ASSERT_TRUE(closing) << "the layer does not vanish at once";
    EXPECT_TRUE(closing->isVisible());
    // Deleted later, as the main loop deletes it: the wait lets deferred
    // deletions run, which a bare processEvents() does not.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 20000)) << "gone once faded";
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    saveSheet(u"Keep it short."_s, u"Add"_s);
    ASSERT_TRUE(test::waitUntil([&] { return memories.of(routes::fixtureUserId(ada)).size() == 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return page->rows().size() == 2 && !MemoriesStore::shared().isSaving(); }));

    // Edit the first one twice: each time its own edit sheet, the save
    // changes that memory and adds nothing.
    for (const auto& [before, after] : {std::pair{u"Use British spelling."_s, u"Use British spelling, please."_s},
                                        std::pair{u"Use British spelling, please."_s, u"Use British spelling!"_s}}) {
        MemoryRowView* row = rowWith(page, before);
        ASSERT_TRUE(row) << before.toStdString();
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        ASSERT_TRUE(layer()) << "Edit opens a sheet";
        EXPECT_EQ(layer()->showing(), Showing::edit);
        EXPECT_EQ(sheet()->content(), before);
        saveSheet(after, u"Save"_s);
        ASSERT_TRUE(test::waitUntil([&] {
            return memories.instructionsOf(routes::fixtureUserId(ada)).contains(after) && !MemoriesStore::shared().isSaving();
        }));
        ASSERT_TRUE(test::waitUntil([&] { return rowWith(page, after) != nullptr; }));
    }
    EXPECT_EQ(memories.instructionsOf(routes::fixtureUserId(ada)), (QStringList{u"Keep it short."_s, u"Use British spelling!"_s}));
    // The same memory's edit sheet opens after a cancel, too.
    QTest::mouseClick(rowWith(page, u"Keep it short."_s)->editButton(), Qt::LeftButton);
    ASSERT_TRUE(layer());
    cancelSheet();
    QTest::mouseClick(rowWith(page, u"Keep it short."_s)->editButton(), Qt::LeftButton);
    ASSERT_TRUE(layer());
    EXPECT_EQ(sheet()->content(), u"Keep it short."_s);
    cancelSheet();
    EXPECT_EQ(MemoriesStore::shared().composedPreviewForRequest(), u"Keep it short.\nUse British spelling!"_s);

    // Signed out: a fresh form on the showcase's first slide, and nothing of ada's left.
    test::await(SessionBridge::shared().signOut());
    ASSERT_EQ(root->screen(), RootView::Screen::signIn);
    SignInView* again = signInView();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->form()->stage(), MagicLinkForm::Stage::email);
    EXPECT_TRUE(again->form()->emailField()->text().isEmpty());
    EXPECT_TRUE(again->form()->codeField()->text().isEmpty());
    EXPECT_FALSE(again->form()->inlineError());
    EXPECT_EQ(again->showcase()->index(), 0);
    EXPECT_TRUE(MemoriesStore::shared().custom().isEmpty());
    EXPECT_FALSE(MemoriesStore::shared().composedPreviewForRequest());
    EXPECT_TRUE(root->historyModel().items().isEmpty());

    // Bob signs in with the same form: his own (empty) list, and the sheets work.
    signInWithTheForm(bob);
    page = openMemoriesPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return !MemoriesStore::shared().isLoading(); }));
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_EQ(page->content(), CVMemoriesView::Content::empty);
    QTest::mouseClick(page->emptyAddButton(), Qt::LeftButton);
    ASSERT_TRUE(layer());
    EXPECT_EQ(layer()->showing(), Showing::add);
    saveSheet(u"Bob's rule."_s, u"Add"_s);
    ASSERT_TRUE(test::waitUntil([&] { return memories.of(routes::fixtureUserId(bob)).size() == 1; }));
    EXPECT_EQ(memories.of(routes::fixtureUserId(ada)).size(), 2) << "ada's list is untouched";
}

// What of `widget` is cut off: shorter than its wrapped content, or reaching
// past an enclosing widget (below `top`), which clips it there.
std::optional<QString> cutOff(QWidget* widget, QWidget* top) {
    const QString name = widget->accessibleName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                           : widget->accessibleName();
    if (widget->hasHeightForWidth() && widget->height() < widget->heightForWidth(widget->width()))
        return u"%1 is %2 high for %3 of content"_s.arg(name).arg(widget->height()).arg(widget->heightForWidth(widget->width()));
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
        if (!parent->rect().contains(inParent))
            return u"%1 ends at %2 in a %3 %4 high"_s.arg(name).arg(inParent.bottom() + 1).arg(
                QString::fromLatin1(parent->metaObject()->className())).arg(parent->height());
        if (parent == top) break;
    }
    return std::nullopt;
}

// The Prompt page in the main window at its smallest, usual and a wide size,
// with and without the shortcut's error: the model tiles and the error show
// whole, nothing around them shorter than they are.
TEST_F(AssembledRootViewTest, ThePromptPageShowsItsTilesWholeAtEveryWindowSize) {
    QCoro::waitFor(SessionKeychain::standard().save(test::fixtureSession(ada, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
    const QString refusal = u"Couldn't register that shortcut. It may be reserved by your desktop or already used by "
                            u"another app. Choose another combo, or quit the app that owns it and try again."_s;
    MainHotkeyAccess::rebind = [&](const HotkeyBinding&) -> std::optional<QString> { return refusal; };
    open();
    ASSERT_TRUE(test::waitUntil([&] { return shell() != nullptr; }, 20000));
    for (auto* row : shell()->sectionRows())
        if (row->objectName() == rawValue(MainSection::promptEngineering)) QTest::mouseClick(row, Qt::LeftButton);
    auto* page = qobject_cast<CVPromptEngineeringView*>(shell()->currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(test::waitUntil([&] { return page->modelOption(ModelTier::great)->isEnabled(); })) << "the profile never came";
    // The page scrolls: its content ends where the scroll area's content does.
    QWidget* content = page->findChild<QScrollArea*>()->widget();

    const QSize sizes[] = {{CVMainWindow::minimumContentWidth, CVMainWindow::minimumContentHeight},
                           {CVMainWindow::contentWidth, CVMainWindow::contentHeight},
                           {1600, 960}};
    for (const QSize& size : sizes) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(u"%1x%2%3"_s.arg(size.width()).arg(size.height()).arg(refused ? u", refused"_s : QString()).toStdString());
            page->startRecording();
            if (refused) page->applyCapturedShortcut(8, 0x1000);
            else page->cancelRecording();
            root->resize(size);
            ASSERT_TRUE(test::waitUntil([&] { return root->size() == size; })) << "the window manager kept another size";
            auto cut = [&]() -> std::optional<QString> {
                QList<QWidget*> shown;
                for (ModelTier::Value tier : ModelTier::allCases) shown << page->modelOption(tier);
                if (refused) shown << page->shortcutErrorText();
                for (QWidget* widget : shown)
                    if (auto found = cutOff(widget, content)) return found;
                return std::nullopt;
            };
            EXPECT_TRUE(test::waitUntil([&] { return !cut(); })) << cut().value_or(QString()).toStdString();
            EXPECT_EQ(page->shortcutErrorText()->isVisible(), refused);
        }
    }
    MainHotkeyAccess::rebind = nullptr;
}

// Launched signed in with memories on the service: the app's start loads
// them, this computer's copy first, with no window opened.
TEST_F(AssembledRootViewTest, ASessionRestoredAtLaunchLoadsTheMemoriesWithoutAWindow) {
    const QString user = routes::fixtureUserId(ada);
    memories.set(user, MemoriesClient::encodeCustomList({{u"m1"_s, u"Tone"_s, u"Be warm."_s, true, u"2026-01-01T00:00:00Z"_s},
                                                         {u"m2"_s, u"Off"_s, u"Unused."_s, false, u"2026-01-01T00:00:00Z"_s}}));
    QCoro::waitFor(SessionKeychain::standard().save(test::fixtureSession(ada, double(QDateTime::currentSecsSinceEpoch()) + 3600)));
    SessionBridge::shared();
    ASSERT_TRUE(test::waitUntil([] { return AuthClient::shared().isSignedIn(); }));
    ASSERT_TRUE(test::waitUntil([] { return MemoriesStore::shared().composedPreviewForRequest().has_value(); }))
        << "the memories were never loaded";
    EXPECT_EQ(MemoriesStore::shared().composedPreviewForRequest(), u"Be warm."_s);
    EXPECT_EQ(fixture.count("/api/memories"), 1);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() || std::none_of(QApplication::topLevelWidgets().cbegin(),
                                                                        QApplication::topLevelWidgets().cend(),
                                                                        [](QWidget* w) { return w->isVisible(); }));

    // Signing out forgets them; signing in as someone else loads theirs.
    test::await(SessionBridge::shared().signOut());
    EXPECT_FALSE(MemoriesStore::shared().composedPreviewForRequest());
    memories.set(routes::fixtureUserId(bob), MemoriesClient::encodeCustomList({{u"b1"_s, u"B"_s, u"Be brief."_s, true, {}}}));
    ASSERT_TRUE(test::await(SessionBridge::shared().signInWithEmailCode(bob, QString::fromLatin1(routes::validEmailCode))) == std::nullopt);
    ASSERT_TRUE(test::waitUntil([] { return MemoriesStore::shared().composedPreviewForRequest() == u"Be brief."_s; }));
}

}  // namespace
