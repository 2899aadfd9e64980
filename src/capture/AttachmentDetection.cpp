#include "capture/AttachmentDetection.h"

#include <atspi/atspi.h>

#include "capture/AccessibilityCapture.h"

namespace corvane::Attachments {
namespace {

void walkAttachmentTree(const platform::AccessibilityElement& node, int depth, int& budget, AttachmentList& results) {
    if (depth > walkMaxDepth || budget <= 0 || results.size() >= maxCollected) return;
    --budget;
    static const char* const labelAttributes[] = {"AXTitle", "AXDescription", "AXHelp", "AXFilename"};
    for (const char* attribute : labelAttributes) {
        const auto label = copyAccessibilityString(node, QString::fromLatin1(attribute));
        if (!label) continue;
        if (auto found = attachmentFromLabel(*label)) {
            results.append(*found);
            if (results.size() >= maxCollected) return;
        }
    }
    const auto children = accessibilityChildren(node);
    if (!children) return;
    for (const platform::AccessibilityElement& child : *children) {
        walkAttachmentTree(child, depth + 1, budget, results);
        if (results.size() >= maxCollected) break;
    }
}

}  // namespace

std::optional<QList<platform::AccessibilityElement>> accessibilityChildren(const platform::AccessibilityElement& element) {
    return element.children();
}

AttachmentList detectAttachments(const platform::AccessibilityElement& element) {
    AttachmentList results;
    if (element.isNull()) return results;
    // The desktop above an application is never a root: walking it would read
    // every other application's labels.
    const auto isRoot = [](const platform::AccessibilityElement& candidate) {
        return !candidate.isNull() && candidate.role() != ATSPI_ROLE_DESKTOP_FRAME;
    };
    QList<platform::AccessibilityElement> roots{element};
    if (platform::AccessibilityElement parent = element.parent(); isRoot(parent)) {
        roots.append(parent);
        if (platform::AccessibilityElement grandparent = parent.parent(); isRoot(grandparent)) roots.append(grandparent);
    }
    for (const platform::AccessibilityElement& root : roots) {
        int budget = walkNodeBudget;
        walkAttachmentTree(root, 0, budget, results);
        if (results.size() >= maxCollected) break;
    }
    return results;
}

}  // namespace corvane::Attachments
