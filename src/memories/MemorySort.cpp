/*
 * Gives each sort order its title and its raw string, treating whatever is not `az` as newest.
 */
#include "memories/MemorySort.h"

namespace corvane {

QString memorySortTitle(MemorySort sort) {
    return sort == MemorySort::az ? QStringLiteral("A-Z") : QStringLiteral("Newest first");
}

QString memorySortRawValue(MemorySort sort) {
    return sort == MemorySort::az ? QStringLiteral("az") : QStringLiteral("newest");
}

}  // namespace corvane
