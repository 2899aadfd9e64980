/*
 * Checks how an improvement result is read from and written to JSON, and what counts as equal for
 * results and errors. Decoding yields an empty optional when the input is no JSON object or a
 * required field is absent or of another JSON type. A bad explanation does not have that effect:
 * it is dropped and the rest of the result stands. A result is also encoded and decoded again to
 * show that the two directions agree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/ImprovementError.h"
#include "capture/ImprovementResult.h"

using namespace corvane;

TEST(ImprovementResultTest, DecodingTable) {
    // The four required fields without braces, so a row can append an explanation before it closes
    // the object.
    const char* base = R"("intent":"code","improved_prompt":"Do X","confidence":0.9,"refinement_available":true)";
    const struct {
        QByteArray json;
        bool decodes;
        // Compared only for rows that decode; in the others false merely fills the column.
        bool hasExplanation;
    } cases[] = {
        {QByteArray("{") + base + "}", true, false},
        {QByteArray("{") + base + R"(,"explanation":null})", true, false},
        {QByteArray("{") + base + R"(,"explanation":{"changes":[{"summary":"a"}]}})", true, false},
        {QByteArray("{") + base + R"(,"explanation":"text"})", true, false},
        {QByteArray("{") + base + R"(,"explanation":{"changes":[{"summary":"a","why":"b"}]}})", true, true},
        {R"({"intent":"code","improved_prompt":"Do X","refinement_available":true})", false, false},
        {R"({"intent":"code","improved_prompt":"Do X","confidence":"0.9","refinement_available":true})", false, false},
        {R"({"intent":"code","improved_prompt":"Do X","confidence":1,"refinement_available":1})", false, false},
        {R"({"intent":null,"improved_prompt":"Do X","confidence":1,"refinement_available":true})", false, false},
        {"not json", false, false},
        {"[]", false, false},
    };
    for (const auto& c : cases) {
        const auto r = ImprovementResult::fromJsonBytes(c.json);
        EXPECT_EQ(r.has_value(), c.decodes) << c.json.constData();
        if (r) EXPECT_EQ(r->explanation.has_value(), c.hasExplanation) << c.json.constData();
    }
}

TEST(ImprovementResultTest, EncodingRoundTripsAndLeavesOutAbsentExplanation) {
    ImprovementResult r{QStringLiteral("writing"), QStringLiteral("Better"), 0.5, false, std::nullopt};
    EXPECT_FALSE(r.toJson().contains(QStringLiteral("explanation")));
    // The same value now carries an explanation, so the round trip covers the nested list as well
    // as the plain fields.
    r.explanation = Explanation{{ExplanationChange{QStringLiteral("s"), QStringLiteral("w")}}};
    const auto back = ImprovementResult::fromJsonBytes(r.toJsonBytes());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order toJson()
    // inserts them in.
    EXPECT_EQ(r.toJson().keys(), (QStringList{"confidence", "explanation", "improved_prompt", "intent", "refinement_available"}));
}

TEST(ImprovementResultTest, EqualityAndIds) {
    ImprovementResult nan{QStringLiteral("i"), QStringLiteral("p"), std::nan(""), true, std::nullopt};
    // NaN differs from itself, so equality has to compare the confidence as a number, with no
    // shortcut for two references to one object.
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ((ExplanationChange{QStringLiteral("a"), QStringLiteral("b")}).id(), QStringLiteral("a|b"));

    const auto withRetry = ImprovementError::rateLimited(QStringLiteral("c"), QStringLiteral("m"), 3.0);
    const auto without = ImprovementError::rateLimited(QStringLiteral("c"), QStringLiteral("m"), std::nullopt);
    // The retry delay takes part in equality: 3.0 against none differs although code and message
    // match.
    EXPECT_FALSE(withRetry == without);
    EXPECT_TRUE(without == ImprovementError::rateLimited(QStringLiteral("c"), QStringLiteral("m"), std::nullopt));
    EXPECT_TRUE(withRetry == ImprovementError::rateLimited(QStringLiteral("c"), QStringLiteral("m"), 3.0));
    EXPECT_FALSE(ImprovementError::server(500) == ImprovementError::server(500, QStringLiteral("x")));
    EXPECT_FALSE(ImprovementError::server(500) == ImprovementError::server(501));
    EXPECT_TRUE(ImprovementError::timeout() == ImprovementError::timeout());
    EXPECT_FALSE(ImprovementError::timeout() == ImprovementError::notSignedIn());
}
