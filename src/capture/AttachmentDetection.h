#pragma once

#include <QList>

#include "capture/AttachmentReference.h"
#include "platform/AccessibilityElement.h"

namespace corvane::Attachments {

inline constexpr int walkNodeBudget = 120;
inline constexpr int walkMaxDepth = 4;

// Attachments labelled around the focused element: the element, its parent and
// its grandparent are each walked (at most 120 elements, 4 levels below each),
// reading the title, description, help and file name of every element.
AttachmentList detectAttachments(const platform::AccessibilityElement& element);

// The element's children (none when the read fails).
std::optional<QList<platform::AccessibilityElement>> accessibilityChildren(const platform::AccessibilityElement& element);

}  // namespace corvane::Attachments
