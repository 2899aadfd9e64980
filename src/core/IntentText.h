#pragma once

#include <QString>

namespace corvane {

// An intent as the user reads it ("Writing.Email" as "Writing · Email"):
// split once at the first dot that ends a non-empty piece; empty pieces
// (leading dots) are dropped and do not count as the split. Anything that
// does not give exactly two pieces is shown unchanged.
QString intentDisplayText(const QString& intent);

}  // namespace corvane
