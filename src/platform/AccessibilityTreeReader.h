#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "platform/AccessibilityElement.h"

namespace corvane::platform {

// What one element answered; a read that failed or timed out is none.
struct AccessibleLabels {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QHash<QString, QString>> attributes;
    std::optional<QList<AccessibleAddress>> children;  // null children left out
};

// Reads of many elements at once, over a connection of its own to the
// accessibility bus. Each batch sends every call before it waits for the
// first answer, so a batch costs one wait on the targets instead of one per
// call. Usable from any thread; batches run one at a time.
class AccessibilityTreeReader {
public:
    static AccessibilityTreeReader& shared();

    // Finds the bus and connects, once; call it where the X connection may be
    // used (the bus address can be published on the root window). False when
    // no bus can be reached; then every batch answers none.
    bool connect();

    // Calls that ran into the timeout, by the bus name of the element asked;
    // a batch adds to `silent` and skips elements of a bus already in it.
    struct Batch {
        int timeoutMs = 400;
        QSet<QString> silent;
    };

    // Name, description, object attributes and children of each element.
    QList<AccessibleLabels> labels(const QList<AccessibleAddress>& elements, Batch& batch);
    // The parent of each element (null for the desktop or when the read fails).
    QList<AccessibleAddress> parents(const QList<AccessibleAddress>& elements, Batch& batch);
    // The role of each element (an AtspiRole).
    QList<std::optional<int>> roles(const QList<AccessibleAddress>& elements, Batch& batch);

    ~AccessibilityTreeReader();

private:
    AccessibilityTreeReader() = default;
    struct Connection;
    Connection* connection_ = nullptr;
    bool attempted_ = false;
};

}  // namespace corvane::platform
