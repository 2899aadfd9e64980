/*
 * Spells a capture source in two ways that differ just for a field value: "field-value" for
 * messages, "fieldValue" as case name.
 */
#include "capture/CapturedSelection.h"

namespace corvane {

QString sourceDisplayName(CapturedSelection::Source source) {
    return source == CapturedSelection::Source::selection ? QStringLiteral("selection") : QStringLiteral("field-value");
}

QString sourceCaseName(CapturedSelection::Source source) {
    return source == CapturedSelection::Source::selection ? QStringLiteral("selection") : QStringLiteral("fieldValue");
}

}  // namespace corvane
