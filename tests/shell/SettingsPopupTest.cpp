/*
 * Drives the settings popup's account section through its widgets against a scripted profile
 * service, and checks the texts, buttons, requests and stored preference that result. The fixture
 * starts the services without a session, makePopup() ties a popup to the fixture's presented flag,
 * and showAndLoad() shows it and waits until the account store holds the profile. A reply has to
 * be scripted before the action that asks for it. The last test opens the popup inside a whole
 * shell instead, to measure its layout at several window sizes.
 */
#include <QCoreApplication>
#include <QTest>

#include "EventWaits.h"
#include "ShellTestSupport.h"
#include "design/Appearance.h"
#include "design/AppearancePreference.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "shell/settings/DisplayNameField.h"
#include "shell/MainShellView.h"
#include "shell/widgets/SegmentedControl.h"
#include "shell/settings/SettingsPopup.h"
#include "shell/widgets/ShowTask.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;

namespace {

class SettingsPopupTest : public test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Comes after the base set-up and before the test bodies, where makePopup() dereferences
        // auth and account.
        startWithoutSession();
    }
    std::unique_ptr<SettingsPopup> makePopup() {
        // Both lambdas work on the fixture's own member, so a popup that closes itself shows up as
        // presented == false. They capture this, so a popup must not outlive the fixture.
        Binding<bool> binding{[this] { return presented; }, [this](bool v) { presented = v; }};
        auto popup = std::make_unique<SettingsPopup>(binding, SettingsSection::account, *auth, *account);
        return popup;
    }
    void showAndLoad(SettingsPopup& popup) {
        popup.show();
        // A failed ASSERT_TRUE leaves just this helper. The failure is recorded, but the calling
        // test goes on with its next line.
        ASSERT_TRUE(test::waitUntil([&] { return account->isProfileLoaded(); }));
    }

    bool presented = true;
};

}  // namespace

TEST_F(SettingsPopupTest, LoadingStateThenTheNameFieldOnceTheProfileIsKnown) {
    // The lambda is called on the spot, so the reply is complete before the popup exists. The row
    // is the canned one with its display name replaced, which tells a loaded name from a default.
    fixture.script("GET", "/api/profiles_user",
                   [&] {
                       auto row = test::routes::cannedProfileRow(userOf(u"ada.lovelace@example.com"_s));
                       row.insert(u"display_name"_s, u"Countess"_s);
                       auto reply = FixtureService::json(200, QJsonObject{{u"profiles_user"_s, row}});
                       reply.delaySeconds = 0.2;
                       return reply;
                   }());
    auto popup = makePopup();
    EXPECT_EQ(popup->headerTitle(), u"Account"_s);
    EXPECT_EQ(popup->headerSubtitle(), u"Your profile and sign-in on this computer."_s);
    EXPECT_EQ(popup->nameLineText(), u"Loading profile…"_s);
    EXPECT_FALSE(popup->showsNameField());
    // No session: the fallbacks, and sign-out is off.
    EXPECT_EQ(popup->emailLineText(), u"Not signed in"_s);
    EXPECT_EQ(popup->initialsText(), u"?"_s);
    EXPECT_FALSE(popup->signOutButton()->isEnabled());

    showAndLoad(*popup);
    EXPECT_TRUE(popup->showsNameField());
    EXPECT_EQ(popup->nameLineText(), u"Countess"_s);
    EXPECT_EQ(popup->nameField()->text(), u"Countess"_s);  // taken after the refresh
    // One showing runs the load once; the arrival of the profile must not start it again.
    EXPECT_EQ(popup->appearTask()->runs(), 1);
}

TEST_F(SettingsPopupTest, SaveFollowsTheTypedNameAndTheSavingFlagAndSendsItTrimmed) {
    auto popup = makePopup();
    showAndLoad(*popup);
    // A name counts when something is left after trimming: spaces, tabs and newlines alone keep
    // Save off, while "  Ada  " turns it on.
    const struct {
        QString typed;
        bool enabled;
    } table[] = {{u""_s, false}, {u"   "_s, false}, {u"\n\n"_s, false}, {u" \t\n "_s, false},
                 {u"  Ada  "_s, true}, {u"A"_s, true}};
    for (const auto& row : table) {
        popup->nameField()->setText(row.typed);
        EXPECT_EQ(popup->saveButton()->isEnabled(), row.enabled) << row.typed.toStdString();
    }

    popup->nameField()->setText(u"  Ada Byron \n"_s);
    // Drops the profile load, which used the same path, so that the count of 1 below is the PATCH
    // alone.
    fixture.clearRequests();
    auto reply = FixtureService::json(
        200, QJsonObject{{u"profiles_user"_s, [&] {
                              auto row = test::routes::cannedProfileRow(userOf(u"ada.lovelace@example.com"_s));
                              row.insert(u"display_name"_s, u"Ada Byron"_s);
                              return row;
                          }()}});
    // Keeps the save under way long enough for the wait to see isSaving() and for the button to be
    // checked in that state.
    reply.delaySeconds = 0.3;
    fixture.scriptOnce("PATCH", "/api/profiles_user", reply);
    popup->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return account->isSaving(); }));
    // The field still holds a usable name, so it is the saving flag that turns the button off
    // here.
    EXPECT_FALSE(popup->saveButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !account->isSaving(); }));
    EXPECT_TRUE(popup->saveButton()->isEnabled());
    const auto patches = fixture.requests("/api/profiles_user");
    ASSERT_EQ(patches.size(), 1u);
    // The typed "  Ada Byron \n" goes out without its outer whitespace.
    EXPECT_EQ(patches[0].json().value(u"display_name"_s).toString(), u"Ada Byron"_s);
    EXPECT_EQ(popup->nameLineText(), u"Ada Byron"_s);
    EXPECT_EQ(popup->nameField()->text(), u"Ada Byron"_s);  // not focused: takes the saved name
}

TEST_F(SettingsPopupTest, TypedTextIsKeptWhileTheFieldHasTheFocus) {
    auto popup = makePopup();
    showAndLoad(*popup);
    popup->activateWindow();
    popup->nameField()->setFocus();
    // Focus can arrive some time after it is asked for. Without this wait the sync below could run
    // on an unfocused field and rightly replace the text.
    ASSERT_TRUE(test::waitUntil([&] { return popup->nameField()->hasFocus(); }));
    popup->nameField()->setText(u"typing"_s);
    popup->syncDisplayNameDraft(u"From the store"_s);
    EXPECT_EQ(popup->nameField()->text(), u"typing"_s);
    popup->nameField()->clearFocus();
    // The same call as before with the same text; the lost focus is the one difference, and now
    // the store's name wins.
    popup->syncDisplayNameDraft(u"From the store"_s);
    EXPECT_EQ(popup->nameField()->text(), u"From the store"_s);
}

TEST_F(SettingsPopupTest, AFailedSaveShowsTheStoreErrorUnderTheBody) {
    auto popup = makePopup();
    showAndLoad(*popup);
    EXPECT_FALSE(popup->errorText());
    fixture.scriptOnce("PATCH", "/api/profiles_user", FixtureService::json(500, QJsonObject{}));
    popup->nameField()->setText(u"Ada"_s);
    popup->saveButton()->click();
    // The wait also makes the dereference of errorText() on the next line valid.
    ASSERT_TRUE(test::waitUntil([&] { return popup->errorText().has_value(); }));
    EXPECT_EQ(*popup->errorText(), *account->inlineError());
    EXPECT_TRUE(presented);  // the popup stays open
}

TEST_F(SettingsPopupTest, AppearancePickerReadsLooselyAndStoresExactly) {
    const QString key = AppearancePreference::defaultsKey;
    // An empty optional means the key is absent. Matching is by exact case, so "Dark" and "sepia"
    // are both unknown and fall back to index 0, the same as "system".
    const struct {
        std::optional<QString> stored;
        int index;
    } reads[] = {{std::nullopt, 0}, {u"system"_s, 0}, {u"light"_s, 1}, {u"dark"_s, 2}, {u"Dark"_s, 0}, {u"sepia"_s, 0}};
    for (const auto& row : reads) {
        if (row.stored) UserDefaults::standard().setString(key, *row.stored);
        else UserDefaults::standard().remove(key);
        // A new popup for each row, built after the preference is written, so that the picker
        // starts from that stored value.
        auto popup = makePopup();
        EXPECT_EQ(popup->appearancePicker()->currentIndex(), row.index);
    }

    UserDefaults::standard().setString(key, u"Dark"_s);
    auto popup = makePopup();
    EXPECT_EQ(UserDefaults::standard().string(key), u"Dark"_s);  // left alone until a choice
    popup->appearancePicker()->activate(2);
    EXPECT_EQ(UserDefaults::standard().string(key), u"dark"_s);
    EXPECT_EQ(Appearance::instance().scheme(), ColorScheme::Dark);
    popup->appearancePicker()->activate(1);
    EXPECT_EQ(UserDefaults::standard().string(key), u"light"_s);
    EXPECT_EQ(Appearance::instance().scheme(), ColorScheme::Light);
    popup->appearancePicker()->activate(0);
    EXPECT_EQ(UserDefaults::standard().string(key), u"system"_s);
    // The choice before this one forced the light scheme, so an empty forcedScheme() shows that
    // picking the system entry really lifts it.
    EXPECT_FALSE(Appearance::instance().forcedScheme());
    // The key lives in the process-wide defaults, and a value left there would set the picker's
    // start in later tests.
    UserDefaults::standard().remove(key);
}

TEST_F(SettingsPopupTest, CloseButtonAndVersionLabel) {
    auto popup = makePopup();
    popup->closeButton()->click();
    EXPECT_FALSE(presented);

    // The version belongs to the whole application, so it is kept here and put back at the end. An
    // empty one makes the label fall back to 1.0.
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion({});
    EXPECT_EQ(SettingsPopup::versionLabel(), u"Quillory 1.0"_s);
    QCoreApplication::setApplicationVersion(u"2.4.1"_s);
    EXPECT_EQ(SettingsPopup::versionLabel(), u"Quillory 2.4.1"_s);
    QCoreApplication::setApplicationVersion(before);
}

TEST_F(SettingsPopupTest, AtTheSmallestWindowThePopupFitsCentredAndCutsNoText) {
    MainShellView shell(*history, {*auth, *account, *memories, {}});
    for (const QSize size : {QSize(1100, 720), QSize(940, 640), shell.minimumSize()}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        shell.resize(size);
        shell.show();
        shell.openSettings(SettingsSection::account);
        ASSERT_TRUE(test::waitUntil([&] { return shell.settingsPopup() && shell.settingsPopup()->isVisible(); }));
        // Laid out at this size, and done moving in.
        ASSERT_TRUE(test::waitUntil([&] { return test::animationsSettled(&shell); }) && test::roundTrip());
        // Fetched anew for each size, because the popup of the turn before was dismissed.
        SettingsPopup* popup = shell.settingsPopup();
        // shapeRect() is in the popup's coordinates; moving it by the popup's origin gives the
        // panel's place in the shell.
        const QRectF panel = popup->shapeRect().translated(popup->mapTo(&shell, QPoint()));
        // The whole panel inside the window, centred across it.
        EXPECT_TRUE(QRectF(shell.rect()).contains(panel));
        // Equal margins left and right: a 920 wide panel in a 1100 wide window leaves 90 on both
        // sides.
        EXPECT_NEAR(panel.left(), shell.width() - panel.right(), 1.0);
        // At full size the panel keeps its own frame.
        if (size == QSize(1100, 720)) EXPECT_EQ(panel.size(), QSizeF(920, 640));
        for (auto* text : popup->findChildren<CVText*>()) {
            if (!text->isVisibleTo(popup)) continue;
            // A wrapping text needs the height that goes with its actual width; another needs its
            // size hint's height. Anything lower would cut off letters.
            const int needed = text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
            EXPECT_GE(text->height(), needed) << text->text().toStdString();
            const QRect inPopup(text->mapTo(popup, QPoint()), text->size());
            EXPECT_TRUE(popup->shapeRect().contains(QRectF(inPopup))) << text->text().toStdString();
        }
        shell.dismissSettings();
        // The old popup has to be gone before the next turn, or the wait for a visible popup could
        // be met by the one on its way out.
        test::waitUntil([&] { return !shell.settingsPopup(); });
    }
}
