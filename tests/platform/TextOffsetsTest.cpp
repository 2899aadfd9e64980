#include <gtest/gtest.h>

#include "platform/TextOffsets.h"

using namespace corvane::platform;

namespace {

struct OffsetCase {
    const char16_t* text;
    int characters;
    int utf16;
};

// "a😀b" : the emoji is one character and two UTF-16 units.
// "e\u0301x": a combining mark is a character of its own (one unit).
const OffsetCase cases[] = {
    {u"abc", 0, 0},        {u"abc", 2, 2},        {u"abc", 3, 3},          {u"a😀b", 1, 1},
    {u"a😀b", 2, 3},       {u"a😀b", 3, 4},       {u"😀😀", 1, 2},         {u"😀😀", 2, 4},
    {u"e\u0301x", 2, 2},   {u"e\u0301x", 3, 3},   {u"", 0, 0},
};

}  // namespace

TEST(TextOffsets, ConvertsBothWaysAcrossEmojiAndCombiningMarks) {
    for (const OffsetCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(utf16FromCharacterOffset(text, c.characters), c.utf16) << text.toStdString() << " " << c.characters;
        EXPECT_EQ(characterFromUtf16Offset(text, c.utf16), c.characters) << text.toStdString() << " " << c.utf16;
    }
}

TEST(TextOffsets, ClampsOutsideAndInsidePairs) {
    const QString text = QString::fromUtf16(u"a😀b");
    EXPECT_EQ(utf16FromCharacterOffset(text, -3), 0);
    EXPECT_EQ(utf16FromCharacterOffset(text, 99), 4);
    EXPECT_EQ(characterFromUtf16Offset(text, 99), 3);
    // Offset 2 falls between the halves of the emoji: it counts as the emoji's start.
    EXPECT_EQ(characterFromUtf16Offset(text, 2), 1);
    EXPECT_EQ(characterCount(text), 3);
}
