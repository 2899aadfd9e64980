/*
 * Checks how the transform list is read from user defaults, stripped of custom entries, written
 * back and filtered for hotkeys. Tests that need stored data write raw JSON under one key before
 * start() builds a store, then compare the store's list with what the key holds afterwards. The
 * key lives in the shared standard defaults, so the fixture removes it before each test.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "capture/TransformStore.h"
#include "core/UserDefaults.h"

using namespace corvane;

namespace {

const QString key = QStringLiteral("Corvane.transforms.v1");

// The builtIn flag is independent of the id, so this also makes built-ins that the standard set
// lacks, such as builtin.other.
Transform custom(const QString& id, bool builtIn, std::optional<HotkeyBinding> shortcut = std::nullopt) {
    return Transform{id, QStringLiteral("Name ") + id, QStringLiteral("detail"), QStringLiteral("Rewrite it."),
                     shortcut, builtIn, false, 7};
}

// Writes straight to the defaults without going through a TransformStore, so it must run before
// start() for the new store to pick the list up.
void store(const std::vector<Transform>& list) {
    QJsonArray array;
    for (const auto& t : list) array.append(t.toJson());
    UserDefaults::standard().setData(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::vector<QString> ids(const std::vector<Transform>& list) {
    std::vector<QString> result;
    for (const auto& t : list) result.push_back(t.id);
    return result;
}

class TransformStoreTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().remove(key); }

    // What the shared store does at its first use.
    std::unique_ptr<TransformStore> start() {
        // Every call builds a fresh store from what the key holds at that moment, so calling
        // start() twice in a test stands for two launches.
        auto s = std::make_unique<TransformStore>(key);
        s->dropCustomTransforms();
        return s;
    }
};

TEST_F(TransformStoreTest, NoStoredDataGivesTheBuiltInsAndWritesNothing) {
    auto s = start();
    // A fatal check, because the lines below index elements 0 to 2.
    ASSERT_EQ(ids(s->transforms()),
              (std::vector<QString>{"builtin.prompt-engineer", "builtin.polish", "builtin.sound-like-me"}));
    EXPECT_FALSE(UserDefaults::standard().contains(key));
    const auto& pe = s->transforms()[0];
    EXPECT_EQ(pe.name, "Prompt Engineer");
    EXPECT_TRUE(pe.instruction.isEmpty());
    EXPECT_TRUE(pe.isLocked);
    EXPECT_FALSE(pe.shortcut);
    EXPECT_EQ(s->transforms()[1].shortcut, (HotkeyBinding{18, 0x1800}));
    EXPECT_EQ(s->transforms()[2].shortcut, (HotkeyBinding{19, 0x1800}));
    EXPECT_TRUE(s->transforms()[2].instruction.contains(QStringLiteral(" \u2014 do not formalize")));
    // Two of the built-ins carry a shortcut, yet none is offered here: having one is not enough
    // for a built-in to get a hotkey.
    EXPECT_TRUE(s->shortcutTransforms().empty());
}

TEST_F(TransformStoreTest, CustomTransformsAreDroppedAndTheRestIsWrittenBack) {
    auto builtIns = TransformStore::builtIns();
    // Stored out of order and without builtIns[1]. The result keeps the stored order, third then
    // first, and the absent built-in is not added back.
    store({builtIns[2], custom("mine", false), builtIns[0]});
    auto s = start();
    EXPECT_EQ(ids(s->transforms()), (std::vector<QString>{"builtin.sound-like-me", "builtin.prompt-engineer"}));
    // Loading again from the key shows that the shortened list was saved and not only changed in
    // memory.
    EXPECT_EQ(TransformStore::load(key), s->transforms());
}

TEST_F(TransformStoreTest, OnlyCustomTransformsLeaveAnEmptyListUntilTheNextStart) {
    store({custom("a", false), custom("b", false)});
    auto s = start();
    EXPECT_TRUE(s->transforms().empty());
    // The emptied list is saved as an empty array. The next start treats that as unusable data and
    // falls back to the three built-ins.
    EXPECT_EQ(UserDefaults::standard().data(key), QByteArray("[]"));
    EXPECT_EQ(start()->transforms().size(), 3u);
}

TEST_F(TransformStoreTest, UnusableStoredDataGivesTheBuiltInsAndStaysUntouched) {
    // The last case has a complete element except for its shortcut, which holds only a keyCode. A
    // shortcut may be left out, but a partial one makes the data unusable.
    const QByteArray cases[] = {
        "not json", "{}", "[]", R"([{"id":"x"}])",
        // one element lacks a required key: the whole array is refused
        R"([{"id":"a","name":"n","detail":"d","instruction":"","isBuiltIn":true,"isLocked":false,"sortIndex":0},
            {"id":"b","name":"n","detail":"d","instruction":"","isBuiltIn":true,"isLocked":false}])",
        R"([{"id":"a","name":"n","detail":"d","instruction":"","isBuiltIn":true,"isLocked":false,"sortIndex":0,
             "shortcut":{"keyCode":1}}])",
    };
    for (const auto& data : cases) {
        UserDefaults::standard().setData(key, data);
        auto s = start();
        EXPECT_EQ(s->transforms(), TransformStore::builtIns()) << data.constData();
        // The bytes are compared exactly, so falling back to the built-ins must not overwrite the
        // stored data, even after the dropping step in start().
        EXPECT_EQ(UserDefaults::standard().data(key), data);
    }
}

TEST_F(TransformStoreTest, OnlyBuiltInsOutsideTheExcludedSetWithAShortcutGetHotkeys) {
    auto other = custom("builtin.other", true, HotkeyBinding{3, 0x1800});
    auto noShortcut = custom("builtin.plain", true);
    // Each entry but builtin.other fails one condition: builtin.polish has a shortcut but is
    // excluded, builtin.plain has none, and mine is custom and therefore dropped at start.
    store({TransformStore::builtIns()[1], other, noShortcut, custom("mine", false, HotkeyBinding{4, 0x1800})});
    auto s = start();
    EXPECT_EQ(ids(s->shortcutTransforms()), (std::vector<QString>{"builtin.other"}));
}

TEST_F(TransformStoreTest, JsonRoundTripLeavesOutAMissingShortcut) {
    for (const auto& t : TransformStore::builtIns()) {
        const QJsonObject json = t.toJson();
        // The built-ins cover both cases, since Prompt Engineer has no shortcut and the other two
        // do.
        EXPECT_EQ(json.contains(QStringLiteral("shortcut")), t.shortcut.has_value());
        EXPECT_EQ(Transform::fromJson(json), t);
    }
}

TEST_F(TransformStoreTest, SettingAnEqualListIsSilent) {
    auto s = start();
    QSignalSpy spy(s.get(), &TransformStore::transformsChanged);
    s->setTransforms(TransformStore::builtIns());
    EXPECT_EQ(spy.count(), 0);
    // An empty list differs from the built-ins, so it brings the first signal; the spy's count
    // runs on from the silent call above.
    s->setTransforms({});
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
