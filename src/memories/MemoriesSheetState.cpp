#include "memories/MemoriesSheetState.h"

namespace corvane {

void MemoriesSheetState::setShowAdd(bool show) {
    if (showAdd_ == show) return;
    showAdd_ = show;
    Q_EMIT changed();
}

void MemoriesSheetState::setEditing(std::optional<CustomMemory> memory) {
    if (editing_ == memory) return;
    editing_ = std::move(memory);
    Q_EMIT changed();
}

}  // namespace corvane
