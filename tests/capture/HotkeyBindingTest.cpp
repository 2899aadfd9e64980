/*
 * Checks how a hotkey, a key code with a mask of modifiers, turns into display text, key caps,
 * stored settings and JSON, and how it is read back. Reading is strict in both forms, but the
 * outcome differs: unusable settings give the default binding, while malformed JSON gives no
 * binding. The settings live in a store shared by the whole process, so the fixture empties the
 * two entries before each test.
 */
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

#include "capture/HotkeyBinding.h"
#include "core/UserDefaults.h"

using namespace corvane;

namespace {

class HotkeyBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefaults::standard().remove(QStringLiteral("Corvane.hotkey.keyCode"));
        UserDefaults::standard().remove(QStringLiteral("Corvane.hotkey.modifiers"));
    }
};

// The mask bits are 0x1000 Ctrl, 0x800 Alt, 0x200 Shift and 0x100 Super, shown in that order. So
// 0x1900 is 0x1000 + 0x800 + 0x100 and reads Ctrl+Alt+Super.
TEST_F(HotkeyBindingTest, DisplayTextShowsModifiersInFixedOrderThenTheKey) {
    struct Case {
        quint32 keyCode;
        quint32 modifiers;
        const char* display;
    };
    const Case cases[] = {
        {49, 0x1800, "Ctrl+Alt+Space"}, {18, 0x1800, "Ctrl+Alt+1"},  {36, 0x300, "Shift+Super+\u21A9"},
        {18, 0x1900, "Ctrl+Alt+Super+1"}, {0, 0x1B00, "Ctrl+Alt+Shift+Super+A"}, {122, 0x1000, "Ctrl+Key#122"},
        {10, 0x800, "Alt+Key#10"},      {53, 0x100, "Super+Esc"},      {48, 0x1200, "Ctrl+Shift+Tab"},
        {22, 0x1000, "Ctrl+6"},         {23, 0x1000, "Ctrl+5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotkeyBinding({c.keyCode, c.modifiers}).displayString(), QString::fromUtf8(c.display))
            << c.keyCode << " " << c.modifiers;
}

// Modifiers that are not set leave no empty cap: 0x1B00 gives four caps and the key, 0x1800 two
// and the key. Key code 0 is the A key, not a missing key.
TEST_F(HotkeyBindingTest, KeyCapsSplitTheDisplayText) {
    EXPECT_EQ(HotkeyBinding({49, 0x1B00}).keyCaps(),
              (QStringList{"Ctrl", "Alt", "Shift", "Super", "Space"}));
    EXPECT_EQ(HotkeyBinding({0, 0x1800}).keyCaps(), (QStringList{"Ctrl", "Alt", "A"}));
}

TEST_F(HotkeyBindingTest, KeyNamesCoverTheTableAndNameTheRestByNumber) {
    // The position in the string is the key code: 0 is A, 12 is Q, and 22 and 23 are 6 and 5 in
    // that order. A question mark means the code is not checked here, not that it has no name: 36
    // shows as a return arrow.
    const QString letters = QStringLiteral("ASDFHGZXCV?BQWERYT123465?97?80?OU?IP?LJ?K");
    for (quint32 code = 0; code < quint32(letters.size()); ++code) {
        if (letters.at(code) == u'?') continue;
        EXPECT_EQ(HotkeyBinding::keyName(code), QString(letters.at(code))) << code;
    }
    EXPECT_EQ(HotkeyBinding::keyName(45), "N");
    EXPECT_EQ(HotkeyBinding::keyName(46), "M");
    for (quint32 code : {10u, 24u, 27u, 30u, 33u, 39u, 41u, 44u, 47u, 50u, 52u, 54u, 122u, 126u})
        EXPECT_EQ(HotkeyBinding::keyName(code), QStringLiteral("Key#%1").arg(code));
}

TEST_F(HotkeyBindingTest, LoadGivesTheDefaultUntilSavedThenTheSavedBinding) {
    EXPECT_EQ(HotkeyBinding::load(), (HotkeyBinding{49, 0x1800}));
    EXPECT_EQ(HotkeyBinding::load().displayString(), "Ctrl+Alt+Space");
    HotkeyBinding::save({18, 0x1900});
    // Reads the raw entries, since load() would also agree with save() if both used other names,
    // and bindings saved earlier would then be lost.
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("Corvane.hotkey.keyCode")), 18);
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("Corvane.hotkey.modifiers")), 0x1900);
    EXPECT_EQ(HotkeyBinding::load(), (HotkeyBinding{18, 0x1900}));
    EXPECT_EQ(HotkeyBinding::load().displayString(), "Ctrl+Alt+Super+1");
}

TEST_F(HotkeyBindingTest, UnusableStoredValuesGiveTheDefault) {
    auto& d = UserDefaults::standard();
    const QString code = QStringLiteral("Corvane.hotkey.keyCode");
    const QString mods = QStringLiteral("Corvane.hotkey.modifiers");
    struct Case {
        const char* what;
        std::function<void()> store;
    };
    // Cutting a value to 32 bits would let bad ones pass: 1 << 32 would become key code 0, the A
    // key, and -4096 would become 0xFFFFF000, which has the Ctrl and Alt bits set.
    const Case cases[] = {
        {"only the key code", [&] { d.setInteger(code, 18); }},
        {"only the modifiers", [&] { d.setInteger(mods, 0x1000); }},
        {"modifiers not an integer", [&] { d.setInteger(code, 18); d.setString(mods, QStringLiteral("ctrl")); }},
        {"key code above 32 bits", [&] { d.setInteger(code, qint64(1) << 32); d.setInteger(mods, 0x1000); }},
        {"negative modifiers", [&] { d.setInteger(code, 18); d.setInteger(mods, -4096); }},
        // A bare key or Shift+key would be taken from all typing.
        {"no modifier", [&] { d.setInteger(code, 0); d.setInteger(mods, 0); }},
        {"shift only", [&] { d.setInteger(code, 0); d.setInteger(mods, 0x200); }},
    };
    for (const auto& c : cases) {
        // Both entries go before each case, so that a case storing one of them really lacks the
        // other.
        d.remove(code);
        d.remove(mods);
        c.store();
        EXPECT_EQ(HotkeyBinding::load(), HotkeyBinding::defaultBinding()) << c.what;
    }
    // The same key and Shift bit as the refused case; adding Super, 0x200 | 0x100 = 0x300, makes
    // it usable.
    d.setInteger(code, 0);
    d.setInteger(mods, 0x200 | 0x100);
    EXPECT_EQ(HotkeyBinding::load(), (HotkeyBinding{0, 0x300})) << "Shift+Super is usable";
}

// JSON numbers are decimal, so 0x1800 appears as 6144. A missing entry, a string, a fraction,
// null, or a number outside 0 to 4294967295 gives no binding.
TEST_F(HotkeyBindingTest, JsonFormHasBothKeysAsNumbers) {
    const QJsonObject json = HotkeyBinding{49, 0x1800}.toJson();
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact), R"({"keyCode":49,"modifiers":6144})");
    EXPECT_EQ(HotkeyBinding::fromJson(json), (HotkeyBinding{49, 0x1800}));

    const char* bad[] = {
        R"({"keyCode":49})", R"({"modifiers":6144})", R"({"keyCode":"49","modifiers":6144})",
        R"({"keyCode":49.5,"modifiers":6144})", R"({"keyCode":-1,"modifiers":6144})",
        R"({"keyCode":4294967296,"modifiers":6144})", R"({"keyCode":null,"modifiers":6144})",
    };
    for (const char* text : bad)
        EXPECT_FALSE(HotkeyBinding::fromJson(QJsonDocument::fromJson(text).object())) << text;
    EXPECT_FALSE(HotkeyBinding::fromJson(QJsonValue(3)));
    // The largest 32-bit code is still accepted, and so is an empty mask: fromJson checks the form
    // and range, not whether the binding is usable as load() does.
    EXPECT_EQ(HotkeyBinding::fromJson(QJsonDocument::fromJson(R"({"keyCode":4294967295,"modifiers":0})").object()),
              (HotkeyBinding{std::numeric_limits<quint32>::max(), 0}));
}

}  // namespace
