/*
 * Sends each read and write to the owner's callbacks if a Source was given, otherwise to the
 * object's own fields.
 */
#include "memories/MemoriesSheetState.h"

namespace corvane {

// With a Source the own fields stay unused, and each callback must be set, as calling an empty one
// throws.
MemoriesSheetState::MemoriesSheetState(Source source, QObject* parent) : QObject(parent), source_(std::move(source)) {}

bool MemoriesSheetState::showAdd() const { return source_ ? source_->showAdd() : showAdd_; }

std::optional<MemoriesSheetState::CustomMemory> MemoriesSheetState::editing() const {
    return source_ ? source_->editing() : editing_;
}

void MemoriesSheetState::setShowAdd(bool show) {
    // An equal value returns early, so a listener that writes the same value back from changed()
    // does not loop.
    if (showAdd() == show) return;
    if (source_)
        source_->setShowAdd(show);
    else
        showAdd_ = show;
    Q_EMIT changed();
}

void MemoriesSheetState::setEditing(std::optional<CustomMemory> memory) {
    if (editing() == memory) return;
    if (source_)
        source_->setEditing(std::move(memory));
    else
        editing_ = std::move(memory);
    Q_EMIT changed();
}

}  // namespace corvane
