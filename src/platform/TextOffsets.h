#pragma once

#include <QString>

namespace corvane::platform {

// AT-SPI counts text offsets in characters (Unicode code points); the rest of
// the app counts UTF-16 code units, as QString does. These convert between the
// two for a given text. Offsets outside the text are clamped to its ends; a
// UTF-16 offset inside a surrogate pair counts as the character that starts it.
int utf16FromCharacterOffset(const QString& text, int characterOffset);
int characterFromUtf16Offset(const QString& text, int utf16Offset);
// Number of characters (code points) in the text.
int characterCount(const QString& text);

}  // namespace corvane::platform
