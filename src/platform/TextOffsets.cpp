/*
 * Converts offsets by walking the text from its start: a surrogate pair counts as two units and
 * one character, a lone surrogate as one of each. Nothing is kept between calls, so the cost grows
 * with the offset.
 */
#include "platform/TextOffsets.h"

namespace corvane::platform {

int utf16FromCharacterOffset(const QString& text, int characterOffset) {
    if (characterOffset <= 0) return 0;
    int units = 0;
    int characters = 0;
    const int length = text.size();
    // With units a, high, low, b, character offset 2 passes a and the pair and gives 3.
    while (units < length && characters < characterOffset) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < length && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
        ++characters;
    }
    return units;
}

int characterFromUtf16Offset(const QString& text, int utf16Offset) {
    if (utf16Offset <= 0) return 0;
    int units = 0;
    int characters = 0;
    const int length = text.size();
    const int target = qMin(utf16Offset, length);
    while (units < target) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < length && text.at(units + 1).isLowSurrogate();
        // In that same text, UTF-16 offset 2 stops here with one character counted.
        if (pair && units + 1 == target) break;  // inside a pair: the pair's own character
        units += pair ? 2 : 1;
        ++characters;
    }
    return characters;
}

int characterCount(const QString& text) {
    return characterFromUtf16Offset(text, text.size());
}

}  // namespace corvane::platform
