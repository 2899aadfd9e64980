#pragma once

#include <QCoroTask>
#include <QList>

#include <functional>

#include "capture/AttachmentReference.h"
#include "platform/AccessibilityElement.h"

namespace corvane::Attachments {

inline constexpr int walkNodeBudget = 120;
inline constexpr int walkMaxDepth = 4;

// Attachments labelled around the focused element: the element, its parent and
// its grandparent are each walked (at most 120 elements, 4 levels below each),
// reading the title, description, help and file name of every element.
AttachmentList detectAttachments(const platform::AccessibilityElement& element);

// The same reading, started now on a worker thread. Use both on the thread
// that started it.
struct AttachmentWalk {
    // What detectAttachments would have answered; waits for the walk first
    // when it is still running.
    std::function<AttachmentList()> result;
    // Resolves once the walk is done (at once when it is).
    std::function<QCoro::Task<>()> finished;
};
AttachmentWalk startDetectingAttachments(const platform::AccessibilityElement& element);

}  // namespace corvane::Attachments
