#pragma once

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

// The same reading, started now on a worker thread. The returned function
// waits for it and answers what detectAttachments would have; call it on the
// thread that started the reading.
std::function<AttachmentList()> startDetectingAttachments(const platform::AccessibilityElement& element);

}  // namespace corvane::Attachments
