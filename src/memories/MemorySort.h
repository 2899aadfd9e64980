#pragma once

#include <QString>

#include <array>

namespace corvane {

// The order of the memories page: the store's order ("Newest first") or by
// label ("A-Z").
enum class MemorySort { newest, az };

inline constexpr std::array<MemorySort, 2> allMemorySorts{MemorySort::newest, MemorySort::az};

QString memorySortTitle(MemorySort sort);
QString memorySortRawValue(MemorySort sort);

}  // namespace corvane
