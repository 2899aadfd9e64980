/*
 * Checks that key codes, X keysyms, Qt keys and modifier masks translate into one another
 * consistently. The first test feeds each keysym found for codes 0 to 127 back through the reverse
 * lookup, then pins a few known keys; the second runs a table of masks through both directions.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <set>

#include "platform/KeyTable.h"

using namespace corvane::platform;

namespace {

TEST(KeyTableTest, KeyCodesAndKeysymsMapBothWays) {
    std::set<quint32> seen;
    for (quint32 code = 0; code < 128; ++code) {
        auto sym = KeyTable::keysymForKeyCode(code);
        if (!sym) continue;
        // A keysym shared by two codes could only map back to one of them, so the round trip below
        // needs them distinct.
        EXPECT_TRUE(seen.insert(*sym).second) << "keysym used twice, code " << code;
        EXPECT_EQ(KeyTable::keyCodeForKeysym(*sym), code);
    }
    EXPECT_GT(seen.size(), 80u);
    EXPECT_EQ(KeyTable::keysymForKeyCode(49), quint32(XK_space));
    EXPECT_EQ(KeyTable::keysymForKeyCode(0), quint32(XK_a));
    EXPECT_EQ(KeyTable::keysymForKeyCode(36), quint32(XK_Return));
    EXPECT_EQ(KeyTable::keysymForKeyCode(122), quint32(XK_F1));
    // Code 0 is a real key, the one for XK_a, so 0 here means found, not missing.
    EXPECT_EQ(KeyTable::keyCodeForKeysym(XK_A), 0u) << "upper case is the same key";
    EXPECT_FALSE(KeyTable::keysymForKeyCode(10));
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_Space), 49u);
    EXPECT_EQ(KeyTable::keyCodeForQtKey(Qt::Key_Backtab), 48u);
}

TEST(KeyTableTest, ModifierMasksMapToXAndQt) {
    struct Case {
        quint32 mask;
        quint16 x;
        Qt::KeyboardModifiers qt;
    };
    // The last row combines the four single ones: 0x1000 + 0x0800 + 0x0200 + 0x0100 = 0x1B00, and
    // 0x04 + 0x08 + 0x01 + 0x40 = 0x4d.
    const Case cases[] = {
        {0x1000, 0x0004, Qt::ControlModifier}, {0x0800, 0x0008, Qt::AltModifier},
        {0x0200, 0x0001, Qt::ShiftModifier},   {0x0100, 0x0040, Qt::MetaModifier},
        {0x1800, 0x000c, Qt::ControlModifier | Qt::AltModifier},
        {0x1B00, 0x004d, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyTable::xModifiers(c.mask), c.x);
        EXPECT_EQ(KeyTable::modifierMask(c.x), c.mask);
        EXPECT_EQ(KeyTable::modifierMask(c.qt), c.mask);
    }
    EXPECT_EQ(KeyTable::modifierMask(quint16(0x0002 | 0x0010)), 0u) << "lock bits carry no meaning";
    EXPECT_EQ(KeyTable::modifierMask(Qt::KeypadModifier), 0u);
}

}  // namespace
