#include "capture/AttachmentDetection.h"

#include <atspi/atspi.h>

#include <QHash>

#include "capture/AccessibilityCapture.h"

namespace corvane::Attachments {
namespace {

// One detection run. The roots overlap (the field lies inside its parent),
// so what a node showed is remembered for the run: a node reached again costs
// no further calls into the target, and the walk visits exactly the same
// nodes in the same order.
class Walk {
public:
    void run(const platform::AccessibilityElement& node, int depth, int& budget, AttachmentList& results) {
        if (depth > walkMaxDepth || budget <= 0 || results.size() >= maxCollected) return;
        --budget;
        const Node& seen = visit(node);
        for (const AttachmentReference& found : seen.attachments) {
            results.append(found);
            if (results.size() >= maxCollected) return;
        }
        if (!seen.children) return;
        for (const platform::AccessibilityElement& child : *seen.children) {
            run(child, depth + 1, budget, results);
            if (results.size() >= maxCollected) break;
        }
    }

private:
    struct Node {
        AttachmentList attachments;  // from its labels, in label order
        std::optional<QList<platform::AccessibilityElement>> children;
    };

    const Node& visit(const platform::AccessibilityElement& node) {
        const auto known = nodes_.constFind(node.handle());
        if (known != nodes_.constEnd()) return known.value();
        Node entry;
        // Title, description, help and file name, in that order; help and
        // file name exist only where the toolkit offers them as object
        // attributes (read together in one call).
        QList<QString> labels;
        if (auto title = node.name()) labels.append(*title);
        if (auto description = node.description()) labels.append(*description);
        if (const auto attributes = node.attributes()) {
            for (const QString& key : {helpAttribute(), fileNameAttribute()})
                if (const auto it = attributes->constFind(key); it != attributes->constEnd()) labels.append(it.value());
        }
        for (const QString& label : labels)
            if (auto found = attachmentFromLabel(label)) entry.attachments.append(*found);
        entry.children = accessibilityChildren(node);
        keep_.append(node);  // holds the handle used as the key
        return nodes_.insert(node.handle(), std::move(entry)).value();
    }

    QHash<const void*, Node> nodes_;
    QList<platform::AccessibilityElement> keep_;
};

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
    Walk walk;
    for (const platform::AccessibilityElement& root : roots) {
        int budget = walkNodeBudget;
        walk.run(root, 0, budget, results);
        if (results.size() >= maxCollected) break;
    }
    return results;
}

}  // namespace corvane::Attachments
