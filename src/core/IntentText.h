#pragma once

#include <QString>

namespace corvane {

// An intent as the user reads it ("Writing.Email" as "Writing · Email"):
// split once at the first dot that ends some text; leading dots are dropped
// and do not count as the split. An intent that does not split into two
// non-empty halves is shown unchanged.
QString intentDisplayText(const QString& intent);

}  // namespace corvane
