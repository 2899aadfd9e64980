/*
 * Writes lines through two log categories while a capture is listening, then checks that they can
 * be counted by level, text fragment and category.
 */
#include <gtest/gtest.h>

#include "core/Log.h"

using namespace corvane;

TEST(LogTest, CaptureSeesLinesWithCategoryAndLevel) {
    LogCapture capture;
    Log improve("improve");
    Log cache("improve-cache");
    improve.info(QStringLiteral("improve: fresh fetch intent=x refinable=1"));
    cache.error(QStringLiteral("cache get failed: boom"));
    cache.debug(QStringLiteral("cache miss (TTL expired)"));
    EXPECT_EQ(capture.count(Log::Level::Info, QStringLiteral("fresh fetch"), QStringLiteral("improve")), 1);
    EXPECT_EQ(capture.count(Log::Level::Error, QStringLiteral("cache get failed")), 1);
    // The error and the debug line both count, so debug output is captured too.
    EXPECT_EQ(capture.entries(QStringLiteral("improve-cache")).size(), 2u);
    EXPECT_EQ(QString::fromLatin1(improve.category().categoryName()), QStringLiteral("com.corvane.Corvane.improve"));
}
