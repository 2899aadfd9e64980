/*
 * Drives the layer that puts the add and edit sheets over the memories page, from the shared sheet
 * state down to the service. A test sets MemoriesSheetState, the layer shows the matching sheet, a
 * click on one of its buttons changes the store, and the store's PATCH lands in the
 * MemoriesEndpoint, whose list can be read back. The sheet state changes within the click, while
 * the store finishes later in the event loop, so the tests check the first directly and wait for
 * the second. The label rule needs none of this and is tested as a plain function.
 */
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "EventWaits.h"
#include "MemoriesTestSupport.h"
#include "QtTestSupport.h"
#include "account/AccessToken.h"
#include "core/UserDefaults.h"
#include "data/MemoriesStore.h"
#include "design/CVButton.h"
#include "design/CVModalBackdrop.h"
#include "design/CVToggle.h"
#include "design/Theme.h"
#include "memories/CVMemoriesModalLayer.h"
#include "memories/MemoriesSheetState.h"
#include "memories/MemoryEditorSheet.h"

using namespace corvane;
using namespace Qt::StringLiterals;
using corvane::test::FixtureService;
using CustomMemory = MemoriesClient::CustomMemory;
using Showing = CVMemoriesModalLayer::Showing;

namespace {

// Takes a string as its unit, so that a character of two UTF-16 units, such as the emoji below,
// can be repeated whole.
QString repeat(const QString& unit, int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

}  // namespace

TEST(MemoriesModalLayer, TheLabelIsTheFirstSentenceOrLine) {
    struct Case {
        const char* name;
        QString text;
        QString label;
    };
    // Together the cases fix the rule: trim the text, split it at full stops and line feeds, take
    // the first piece that is not empty and cut it to 80 characters. The piece itself is not
    // trimmed, so ". Then this" gives " Then this". When all pieces are empty, as for " ... ", the
    // trimmed text is the label. A carriage return with its line feed counts as one character and
    // so is no split point. The cut counts emoji as one each: 80 of them are 160 UTF-16 units.
    for (const Case& c : {
             Case{"two sentences", u"Be brief. Use lists."_s, u"Be brief"_s},
             Case{"three lines", u"First line\nSecond\nThird"_s, u"First line"_s},
             Case{"long run", repeat(u"a"_s, 200), repeat(u"a"_s, 80)},
             Case{"only stops", u" ... "_s, u"..."_s},
             Case{"stops and line feeds", u".\n.\n."_s, u".\n.\n."_s},
             Case{"leading stop keeps the blank", u". Then this"_s, u" Then this"_s},
             Case{"empty pieces dropped", u"..\n\nReal start. More"_s, u"Real start"_s},
             Case{"CRLF does not split", u"One\r\nTwo. Three"_s, u"One\r\nTwo"_s},
             Case{"cut by characters", repeat(u"\U0001F600"_s, 100), repeat(u"\U0001F600"_s, 80)},
         }) {
        EXPECT_EQ(CVMemoriesModalLayer::labelFromInstruction(c.text), c.label) << c.name;
    }
}

namespace {

class MemoriesLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without animations a closed layer is hidden as soon as its queued work has run, which
        // flush() relies on.
        theme::setAnimationsEnabled(false);
        qputenv("QUILLORY_SERVICE_URL", fixture.baseUrl().toUtf8());
        setAccessTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return u"tok-1"_s; });
        window.resize(900, 700);
        // The window is the layer's parent and deletes it; the member is a plain pointer for the
        // tests.
        layer = new CVMemoriesModalLayer(store, sheets, &window);
        window.show();
    }
    void TearDown() override {
        // Token provider and environment variable belong to the whole process, so they are taken
        // back for the tests that follow.
        setAccessTokenProvider({});
        qunsetenv("QUILLORY_SERVICE_URL");
    }
    void loadWith(const QList<CustomMemory>& list) {
        // The endpoint gets the list before the store asks for it. The size check stops a test
        // from resting on a load that brought something else.
        endpoint.set(list);
        test::await(store.load());
        ASSERT_EQ(store.custom().size(), list.size());
    }
    // Passes at once if no save has begun yet, so the tests also wait for the change they expect
    // in the store's list.
    void settle() { ASSERT_TRUE(test::waitUntil([&] { return !store.isSaving(); })); }
    // What the last click queued has run, and closed sheets are gone.
    void flush() {
        // The order matters: queued work may itself call deleteLater(), and those deletions are
        // sent explicitly because ordinary event processing can leave them pending.
        ASSERT_TRUE(test::roundTrip());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The order of the members is needed: endpoint, defaults and store are each built from a
    // member above them, and the window, with the layer inside it, is destroyed before the store
    // and the sheets.
    FixtureService fixture;
    test::MemoriesEndpoint endpoint{fixture};
    QTemporaryDir dir;
    UserDefaults defaults{dir.path() + u"/prefs.ini"_s};
    MemoriesStore store{defaults, [] { return u"user-1"_s; }};
    MemoriesSheetState sheets;
    QWidget window;
    CVMemoriesModalLayer* layer = nullptr;
    const CustomMemory stored{u"m-1"_s, u"Old label"_s, u"Old text."_s, true, u"2026-01-02T03:04:05Z"_s};
};

}  // namespace

TEST_F(MemoriesLayerTest, TheAddSheetWinsAndClosingItBringsTheEditSheetBack) {
    EXPECT_EQ(layer->showing(), Showing::none);
    EXPECT_FALSE(layer->isVisible());

    sheets.setEditing(stored);
    // Both states are set at once. The memory being edited stays set behind the add sheet, so
    // cancelling the add sheet brings it up.
    sheets.setShowAdd(true);
    ASSERT_EQ(layer->showing(), Showing::add);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->sheet()->primaryButton()->text(), u"&Add"_s);
    EXPECT_EQ(layer->sheet()->deleteButton(), nullptr);

    QTest::mouseClick(layer->sheet()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets.showAdd());
    ASSERT_TRUE(sheets.editing());
    ASSERT_EQ(layer->showing(), Showing::edit);
    EXPECT_EQ(layer->sheet()->content(), u"Old text."_s);
    EXPECT_NE(layer->sheet()->deleteButton(), nullptr);

    // A click on the dimmed area closes without saving.
    QTest::mouseClick(layer->backdrop(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(sheets.editing());
    EXPECT_EQ(layer->showing(), Showing::none);
    flush();
    // showing() changes with the state, but the layer is checked for being hidden after the queued
    // work has run.
    EXPECT_FALSE(layer->isVisible());
    // This test never loads, so zero requests shows that neither way of closing reached the
    // service.
    EXPECT_EQ(fixture.count("/api/memories"), 0);
}

TEST_F(MemoriesLayerTest, SavingTheAddSheetAddsAtTheFrontWithItsLabel) {
    loadWith({stored});
    sheets.setShowAdd(true);
    layer->sheet()->setContent(u"  Use British spelling. Always.  "_s);
    // The add sheet starts switched on, so one click makes the new memory a disabled one.
    QTest::mouseClick(layer->sheet()->enabledToggle(), Qt::LeftButton);
    QTest::mouseClick(layer->sheet()->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets.showAdd()) << "the sheet closes in the same click";
    ASSERT_TRUE(test::waitUntil([&] { return store.custom().size() == 2; }));
    settle();
    const auto added = store.custom().front();
    // The label comes from the trimmed text up to its first full stop, while the instruction keeps
    // both sentences and loses just the outer blanks.
    EXPECT_EQ(added.label, u"Use British spelling"_s);
    EXPECT_EQ(added.instruction, u"Use British spelling. Always."_s);
    EXPECT_FALSE(added.enabled);
    EXPECT_EQ(endpoint.stored().size(), 2);
}

TEST_F(MemoriesLayerTest, AnEleventhMemoryClosesTheSheetAndOnlySetsTheStoresError) {
    QList<CustomMemory> ten;
    for (int i = 0; i < 10; ++i) ten << CustomMemory{u"id-%1"_s.arg(i), u"L"_s, u"I%1"_s.arg(i), true, std::nullopt};
    loadWith(ten);
    sheets.setShowAdd(true);
    layer->sheet()->setContent(u"One more"_s);
    QTest::mouseClick(layer->sheet()->primaryButton(), Qt::LeftButton);
    // The sheet closes without knowing whether the store accepts the memory. The limit of 10 is
    // applied by the store, so the refusal shows up in inlineError() and the list stays at ten.
    EXPECT_EQ(layer->showing(), Showing::none);
    ASSERT_TRUE(test::waitUntil([&] { return store.inlineError().has_value(); }));
    EXPECT_EQ(store.inlineError(), u"Maximum 10 custom memories."_s);
    EXPECT_EQ(store.custom().size(), 10);
}

TEST_F(MemoriesLayerTest, SavingAnEditKeepsIdentityAndRecomputesTheLabel) {
    loadWith({stored, CustomMemory{u"m-2"_s, u"Other"_s, u"Other text"_s, true, std::nullopt}});
    sheets.setEditing(store.custom().front());
    layer->sheet()->setContent(u"New first line\nmore detail"_s);
    QTest::mouseClick(layer->sheet()->enabledToggle(), Qt::LeftButton);
    QTest::mouseClick(layer->sheet()->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets.editing());
    settle();
    // settle() can return before the save has begun, so the changed instruction is waited for as
    // well.
    test::waitUntil([&] { return store.custom().front().instruction != u"Old text."_s; });
    const auto edited = store.custom().front();
    EXPECT_EQ(edited.id, u"m-1"_s);
    EXPECT_EQ(edited.createdAt, u"2026-01-02T03:04:05Z"_s);
    EXPECT_EQ(edited.label, u"New first line"_s);
    EXPECT_EQ(edited.instruction, u"New first line\nmore detail"_s);
    EXPECT_FALSE(edited.enabled);

    // Editing a memory that went away meanwhile changes nothing.
    const auto before = store.custom();
    // The sheet state holds a memory of its own, so a sheet can be open for an id the store does
    // not have. Saving then finds no entry to replace and must not add one.
    sheets.setEditing(CustomMemory{u"gone"_s, u"G"_s, u"Gone"_s, true, std::nullopt});
    layer->sheet()->setContent(u"Still gone"_s);
    QTest::mouseClick(layer->sheet()->primaryButton(), Qt::LeftButton);
    flush();
    settle();
    EXPECT_EQ(store.custom(), before);
}

TEST_F(MemoriesLayerTest, DeleteInTheEditSheetRemovesAtOnce) {
    loadWith({stored});
    sheets.setEditing(stored);
    // The sheet's delete button asks for no confirmation, unlike the one in a row of the page.
    QTest::mouseClick(layer->sheet()->deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets.editing());
    ASSERT_TRUE(test::waitUntil([&] { return store.custom().isEmpty(); }));
    settle();
    EXPECT_TRUE(endpoint.stored().isEmpty());
}
