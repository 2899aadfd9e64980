/*
 * Maps a feedback mode to the wording of the feedback window; each function tests for the feedback
 * value alone, so a value added to the enum later would get the support wording until it is
 * handled here.
 */
#include "shell/feedback/FeedbackMode.h"

namespace corvane {

QString feedbackTitle(FeedbackMode mode) {
    return mode == FeedbackMode::feedback ? QStringLiteral("Send Feedback") : QStringLiteral("Contact Support");
}
QString feedbackSubtitle(FeedbackMode mode) {
    return mode == FeedbackMode::feedback ? QStringLiteral("We read every message")
                                          : QStringLiteral("Tell us how we can help");
}
QString feedbackFieldLabel(FeedbackMode mode) {
    return mode == FeedbackMode::feedback ? QStringLiteral("Message") : QStringLiteral("How can we help?");
}
QString feedbackSuccessText(FeedbackMode mode) {
    return mode == FeedbackMode::feedback ? QStringLiteral("Thanks for the feedback!")
                                          : QStringLiteral("Your support message was sent.");
}

}  // namespace corvane
