#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace corvane::platform {

// One target of an X selection as its owner answered it: the target's name,
// the type and format of the property the owner wrote, and the raw bytes.
struct SelectionTarget {
    QByteArray target;
    QByteArray type;
    quint8 format = 8;
    QByteArray bytes;

    bool operator==(const SelectionTarget&) const = default;
};

// Everything an owner offered, in the order of its TARGETS answer, without
// the protocol targets (TARGETS, TIMESTAMP, MULTIPLE, SAVE_TARGETS).
using SelectionContents = std::vector<SelectionTarget>;

}  // namespace corvane::platform
