/*
 * Pins down the wording and rules behind the overlay: how errors, waits and stages become titles,
 * hints, symbol names and messages, and when accepting or submitting is allowed. The functions are
 * called directly with plain values, without a window or a driven clock, and the tests share no
 * state, so their order doesn't matter. Larger sets of cases are tables whose rows run through the
 * same few calls, with the row's name, input or stage added to a failure. Strings are compared
 * exactly, so a change of wording in the overlay needs the same change here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlayStageText.h"

using namespace corvane;
using Stage = OverlayViewModel::ImproveStage;
using Kind = OverlayViewModel::LoadingKind;
namespace text = overlay_text;

TEST(OverlayFailure, KindBadgeMessageAndRecoveryPerError) {
    // Expected for both notSignedIn and a 401. The 401 row passes "token revoked" to show that the
    // server's own text is replaced by this one.
    const QString session = QStringLiteral("Your session expired. Sign in again to keep improving prompts.");
    struct Case {
        const char* name;
        ImprovementError error;
        OverlayFailureKind kind;
        QString badge;
        QString symbol;
        QString message;
        OverlayRecovery recovery;
    };
    const QString warn = QStringLiteral("exclamationmark.triangle.fill");
    // The status rows sit on the borders between kinds: 401 and 429 have kinds of their own, 500
    // to 599 count as server, and 404, 600 and -1 end up generic. A missing or empty server
    // message falls back to the text with the status number, as 500 with an empty string shows. A
    // timeout carries no status but is still expected to be of the server kind.
    const Case cases[] = {
        {"not signed in", ImprovementError::notSignedIn(), OverlayFailureKind::signIn, "Sign-in expired", "key.fill", session,
         OverlayRecovery::openSignIn},
        {"401 hides its message", ImprovementError::server(401, QStringLiteral("token revoked")), OverlayFailureKind::signIn,
         "Sign-in expired", "key.fill", session, OverlayRecovery::openSignIn},
        {"rate limited", ImprovementError::rateLimited("rl", QStringLiteral("Slow down"), 3.0), OverlayFailureKind::rateLimit,
         "Rate limit reached", "gauge.with.dots.needle.67percent", "Slow down", OverlayRecovery::none},
        {"429 without body", ImprovementError::server(429), OverlayFailureKind::rateLimit, "Rate limit reached",
         "gauge.with.dots.needle.67percent", "Server error (429). Try again in a moment.", OverlayRecovery::none},
        {"503 with message", ImprovementError::server(503, QStringLiteral("Upstream busy")), OverlayFailureKind::server, "Server error",
         warn, "Upstream busy", OverlayRecovery::tryAgain},
        {"500 with empty message", ImprovementError::server(500, QString()), OverlayFailureKind::server, "Server error", warn,
         "Server error (500). Try again in a moment.", OverlayRecovery::tryAgain},
        {"599 is server", ImprovementError::server(599), OverlayFailureKind::server, "Server error", warn,
         "Server error (599). Try again in a moment.", OverlayRecovery::tryAgain},
        {"600 is generic", ImprovementError::server(600), OverlayFailureKind::generic, "Error", warn,
         "Server error (600). Try again in a moment.", OverlayRecovery::tryAgain},
        {"404 without message", ImprovementError::server(404), OverlayFailureKind::generic, "Error", warn,
         "Server error (404). Try again in a moment.", OverlayRecovery::tryAgain},
        {"no answer", ImprovementError::server(-1), OverlayFailureKind::generic, "Error", warn,
         "Server error (-1). Try again in a moment.", OverlayRecovery::tryAgain},
        {"timeout", ImprovementError::timeout(), OverlayFailureKind::server, "Server error", warn,
         "Timed out waiting for the improver. Try again.", OverlayRecovery::tryAgain},
        {"accessibility", ImprovementError::accessibilityDenied(), OverlayFailureKind::accessibility, "Accessibility needed",
         "accessibility",
         "Quillory reads and replaces text in other apps through X11 and desktop accessibility. Open Settings turns "
         "desktop accessibility on and shows its settings. On a Wayland session, log out and choose an X11 session "
         "(for example \"GNOME on Xorg\") at the login screen, then start Quillory again.",
         OverlayRecovery::openSettings},
        {"nothing selected", ImprovementError::noTextSelected(), OverlayFailureKind::nothingSelected, "Error", warn,
         "Select text first — highlight what you want to improve, then try again.", OverlayRecovery::none},
    };
    for (const Case& c : cases) {
        // Badge and recovery are derived from the kind, while the message is taken from the error
        // itself. One wrong kind can therefore fail several checks of a row, and the kind check is
        // the one to look at first.
        const auto kind = overlayFailureKind(c.error);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(failureBadge(kind).title, c.badge) << c.name;
        EXPECT_EQ(failureBadge(kind).symbol, c.symbol) << c.name;
        EXPECT_EQ(userMessage(c.error), c.message) << c.name;
        EXPECT_EQ(failureRecovery(kind), c.recovery) << c.name;
    }
    EXPECT_EQ(recoveryLabel(OverlayRecovery::openSignIn).title, QStringLiteral("Open sign-in"));
    EXPECT_EQ(recoveryLabel(OverlayRecovery::openSignIn).symbol, QStringLiteral("envelope.fill"));
    EXPECT_EQ(recoveryLabel(OverlayRecovery::tryAgain).symbol, QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(recoveryLabel(OverlayRecovery::openSettings).title, QStringLiteral("Open Settings"));
}

TEST(OverlayFailure, RetryAfterTexts) {
    // Finite, so it is not turned away like NaN or infinity, yet far too large for a 64-bit
    // integer. Converting it without a clamp would be undefined behaviour.
    const double huge = 1e300;
    struct Case {
        std::optional<double> seconds;
        std::optional<QString> line;
    };
    // Seconds are rounded to a whole number before they are split into minutes and seconds, so
    // 59.5 becomes 60 and reads "1m", not "60s". Halves go up: 0.5 gives "1s". A part of zero
    // seconds is dropped after minutes, as in 3600 to "60m". Whether there is a line at all
    // depends on the value before rounding: 0.4 still gives "0s", while 0, negative, non-finite
    // and absent waits give none.
    const Case cases[] = {
        {1, "Try again in 1s."},       {59, "Try again in 59s."},     {59.4, "Try again in 59s."},
        {59.5, "Try again in 1m."},    {60, "Try again in 1m."},      {61, "Try again in 1m 1s."},
        {119.5, "Try again in 2m."},   {125, "Try again in 2m 5s."},  {0.4, "Try again in 0s."},
        {90, "Try again in 1m 30s."},  {3600, "Try again in 60m."},   {3661, "Try again in 61m 1s."},
        {0.5, "Try again in 1s."},     {std::nan(""), std::nullopt},  {std::numeric_limits<double>::infinity(), std::nullopt},
        {0, std::nullopt},             {-5, std::nullopt},            {std::nullopt, std::nullopt},
        // No hours and no cap: a wait past a day stays in minutes.
        {86400, "Try again in 1440m."},   {86401, "Try again in 1440m 1s."}, {200000, "Try again in 3333m 20s."},
        {1e12, "Try again in 16666666666m 40s."},
    };
    // An absent wait has no number to print, so a failure shows -999 for it, a value that no row
    // uses.
    for (const Case& c : cases)
        EXPECT_EQ(retryAfterLine(c.seconds), c.line) << (c.seconds ? *c.seconds : -999);
    // retryAfterText gives the bare wait, without the sentence that retryAfterLine puts around it.
    EXPECT_EQ(retryAfterText(45), QStringLiteral("45s"));
    EXPECT_EQ(retryAfterText(120), QStringLiteral("2m"));
    // The clamp is the largest signed 64-bit value, 9223372036854775807 seconds. Divided by 60
    // that is 153722867280912930 minutes with 7 seconds left.
    EXPECT_EQ(retryAfterText(huge), QStringLiteral("153722867280912930m 7s")) << "beyond the 64-bit range: clamped";
}

TEST(OverlayText, TitlesHintsAndIcons) {
    const ImprovementResult r{QStringLiteral("Writing.Email"), QStringLiteral("p"), 0.5, true, std::nullopt};
    struct Case {
        Stage stage;
        std::optional<QString> transform;
        QString title;
        QString hint;
        QString symbol;
    };
    const QString wand = QStringLiteral("wand.and.stars");
    // A transform name replaces the title in ready and refined, but leaves hint and symbol alone.
    // The second argument of ready only adds "From cache" to the hint. Tab is offered in ready and
    // not in refined. The two failures with titles of their own keep the common hint and triangle,
    // so stageIcon differs here from failureBadge, which gives accessibility its own symbol.
    const Case cases[] = {
        {Stage::ready(r, false), std::nullopt, "Improved", "↩ to accept · Tab to improve · Esc to cancel", wand},
        {Stage::ready(r, true), std::nullopt, "Improved", "From cache · ↩ to accept · Tab to improve · Esc to cancel", wand},
        {Stage::ready(r, false), QStringLiteral("Summarise"), "Summarise", "↩ to accept · Tab to improve · Esc to cancel", wand},
        {Stage::refined(QStringLiteral("t"), std::nullopt), std::nullopt, "Refined", "↩ to accept · Esc to cancel",
         "checkmark.seal.fill"},
        {Stage::refined(QStringLiteral("t"), std::nullopt), QStringLiteral("Tone"), "Tone", "↩ to accept · Esc to cancel",
         "checkmark.seal.fill"},
        {Stage::failed(ImprovementError::timeout()), std::nullopt, "Couldn't improve", "Press Esc to dismiss",
         "exclamationmark.triangle.fill"},
        {Stage::failed(ImprovementError::server(500)), std::nullopt, "Couldn't improve", "Press Esc to dismiss",
         "exclamationmark.triangle.fill"},
        {Stage::failed(ImprovementError::noTextSelected()), std::nullopt, "Nothing selected", "Press Esc to dismiss",
         "exclamationmark.triangle.fill"},
        {Stage::failed(ImprovementError::accessibilityDenied()), std::nullopt, "Accessibility needed", "Press Esc to dismiss",
         "exclamationmark.triangle.fill"},
        {Stage::rateLimited(QStringLiteral("m"), std::nullopt), std::nullopt, "Just a moment", "Esc to dismiss", "hourglass"},
        {Stage::refining(), std::nullopt, "Improve", "Describe what to change · ↩ to improve · Esc to cancel", wand},
        {Stage::loading(Kind::improving), std::nullopt, "", "Esc to cancel", wand},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::title(c.stage, c.transform), c.title) << c.stage.caseName().toStdString();
        EXPECT_EQ(text::keyHint(c.stage), c.hint) << c.stage.caseName().toStdString();
        EXPECT_EQ(text::stageIcon(c.stage).symbol, c.symbol) << c.stage.caseName().toStdString();
    }
    // The chip only in ready, only without a transform.
    EXPECT_EQ(text::intentChipIntent(Stage::ready(r, false), std::nullopt), QStringLiteral("Writing.Email"));
    // These two expect no value at all, which is different from an empty intent.
    EXPECT_FALSE(text::intentChipIntent(Stage::ready(r, false), QStringLiteral("Summarise")));
    EXPECT_FALSE(text::intentChipIntent(Stage::refined(QStringLiteral("t"), std::nullopt), std::nullopt));
}

TEST(OverlayText, IntentChipSplitsAtTheFirstDot) {
    // Leading dots are skipped and the first dot after some text splits; later dots stay in the
    // second half, so "a..b" gives "a · .b". If only one part has text, the input comes back
    // unchanged, dots included, as with ".leading" and "trailing.".
    const std::pair<const char*, const char*> cases[] = {
        {"Writing.Email", "Writing · Email"}, {"Coding.Debugging", "Coding · Debugging"}, {"a.b.c", "a · b.c"},
        {"Plain", "Plain"},                    {".leading", ".leading"},                  {"trailing.", "trailing."},
        {"..a.b", "a · b"},                    {"a..b", "a · .b"},                        {"", ""},
    };
    // Both sides are decoded as UTF-8 because the middle dot in the expected text is not ASCII.
    for (const auto& [in, out] : cases) EXPECT_EQ(text::intentChipText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(OverlayText, LoadingSubtitle) {
    // The outer whitespace goes first, then the inner line break becomes a space, so the prompt
    // fits on one line inside the quotes.
    EXPECT_EQ(text::loadingSubtitle(Kind::improving, QStringLiteral("  first line\nsecond line  \n")),
              QStringLiteral("“first line second line”"));
    // Text of nothing but whitespace counts as empty; otherwise the subtitle would be a pair of
    // quotes around nothing.
    EXPECT_EQ(text::loadingSubtitle(Kind::improving, QStringLiteral(" \n\t\n ")), QStringLiteral("Improving your prompt…"));
    EXPECT_EQ(text::loadingSubtitle(Kind::improving, QString()), QStringLiteral("Improving your prompt…"));
    // While a refinement is being submitted, the text passed in is ignored.
    EXPECT_EQ(text::loadingSubtitle(Kind::submittingRefine, QStringLiteral("anything")), QStringLiteral("Improving…"));
}

TEST(OverlayText, AcceptedTextAndEnabledRules) {
    const ImprovementResult r{QStringLiteral("i"), QStringLiteral("service text"), 0.5, false, std::nullopt};
    // Differs from r only in its empty prompt, which is what canAccept turns on below.
    const ImprovementResult empty{QStringLiteral("i"), QString(), 0.5, false, std::nullopt};
    // A non-empty edit wins over the stage's text. An empty edit falls back to it, so clearing the
    // editor yields "service text" and not an empty string.
    EXPECT_EQ(text::acceptedText(Stage::ready(r, false), QStringLiteral("edited")), QStringLiteral("edited"));
    EXPECT_EQ(text::acceptedText(Stage::ready(r, false), QString()), QStringLiteral("service text"));
    EXPECT_EQ(text::acceptedText(Stage::refined(QStringLiteral("refined"), std::nullopt), QString()), QStringLiteral("refined"));
    // Refining has no text to accept, and an edit passed along does not change that.
    EXPECT_EQ(text::acceptedText(Stage::refining(), QStringLiteral("edited")), QString());
    EXPECT_TRUE(text::canAccept(Stage::ready(r, false)));
    // Accept looks at the stage's own text, not at the edit.
    EXPECT_FALSE(text::canAccept(Stage::ready(empty, false)));
    EXPECT_FALSE(text::canAccept(Stage::refined(QString(), std::nullopt)));
    EXPECT_FALSE(text::canAccept(Stage::failed(ImprovementError::timeout())));
    // Submitting needs both the refining stage and some text that is not whitespace: " x " is
    // enough, while "x" in ready is refused because of the stage.
    EXPECT_FALSE(text::canSubmitRefine(Stage::refining(), QStringLiteral(" \n\t")));
    EXPECT_TRUE(text::canSubmitRefine(Stage::refining(), QStringLiteral(" x ")));
    EXPECT_FALSE(text::canSubmitRefine(Stage::ready(r, false), QStringLiteral("x")));
}
