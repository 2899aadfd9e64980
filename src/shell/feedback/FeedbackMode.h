#pragma once

#include <QString>

namespace corvane {

// Which texts the feedback window shows; both modes send the same request.
enum class FeedbackMode { feedback, support };

QString feedbackTitle(FeedbackMode mode);
QString feedbackSubtitle(FeedbackMode mode);
QString feedbackFieldLabel(FeedbackMode mode);
QString feedbackSuccessText(FeedbackMode mode);

}  // namespace corvane
