// Pure rules of the accessibility capture and the source context.
#include <gtest/gtest.h>

#include "capture/AccessibilityCapture.h"
#include "capture/WindowTitleContext.h"

using namespace corvane;

TEST(CaretLine, TakesTheLineHoldingTheCaret) {
    struct Case {
        const char16_t* value;
        int location;
        const char16_t* line;
    };
    const Case cases[] = {
        {u"$ ls\n$ echo hi  \n", 7, u"$ echo hi"},   // middle line, trimmed
        {u"one\ntwo", 0, u"one"},                   // start of text
        {u"one\ntwo", 3, u"one"},                   // on the terminator: still its line
        {u"one\ntwo", 4, u"two"},                   // just after the terminator
        {u"one\ntwo", 99, u"two"},                  // past the end: the last line
        {u"one\r\ntwo\r\n", 5, u"two"},             // CRLF counts as one terminator
        {u"one\n", 4, u""},                         // after a final newline: an empty line
        {u"😀 a\nb", 2, u"😀 a"},                    // UTF-16 location inside the first line
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineAt(QString::fromUtf16(c.value), c.location), QString::fromUtf16(c.line))
            << QString::fromUtf16(c.value).toStdString() << " @" << c.location;
}

TEST(WindowTitleSanitizer, MasksAndCleansTitles) {
    const QString home = QStringLiteral("/home/ada");
    const QString user = QStringLiteral("ada");
    struct Case {
        const char16_t* title;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"main.cpp - /home/ada/src/app - Code", u"main.cpp - ~/src/app - Code"},
        {u"/Users/ada/notes.md", u"~/notes.md"},
        {u"/home/bob/notes.md", u"/home/bob/notes.md"},              // another user's folder stays
        {u"/Users/bob/notes.md", u"/Users/bob/notes.md"},
        {u"Inbox - ada.l@example.com and x_y-z@mail.host.org", u"Inbox - ~@host and ~@host"},
        {u"notes [wip]  later", u"notes wip later"},
        {u"a\u2028b\u2029c", u"a b c"},
        {u"APP_CONTEXT: x app_context:y App_Context:", u"app_context_ x app_context_y app_context_"},
        {u"  spaced\t\ttitle \n", u"spaced title"},
        {u"\u00a0draft\u00a0\u00a0notes\u2003-\u3000Code\u2003", u"draft notes - Code"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTitleContext::sanitize(QString::fromUtf16(c.title), home, user), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.title).toStdString();
}

TEST(WindowTitleSanitizer, CutsAtTwoHundredUnitsWithoutSplittingAnEmoji) {
    const QString ascii(250, u'a');
    EXPECT_EQ(WindowTitleContext::cutTitle(ascii), QString(200, u'a'));

    // Units 200 and 201 (1-based) form one emoji: keep 200 characters instead.
    const QString emojiAtCut = QString(199, u'b') + QStringLiteral("😀") + QString(10, u'c');
    const QString cut = WindowTitleContext::cutTitle(emojiAtCut);
    EXPECT_EQ(cut, QString(199, u'b') + QStringLiteral("😀"));
    EXPECT_EQ(cut.size(), 201);

    EXPECT_EQ(WindowTitleContext::cutTitle(QStringLiteral("short")), QStringLiteral("short"));
    EXPECT_FALSE(WindowTitleContext::prepareTitle(QStringLiteral("  \n ")).has_value());
    EXPECT_FALSE(WindowTitleContext::prepareTitle(QStringLiteral("[ ]")).has_value());
}
