#pragma once

#include <QString>

class QObject;

namespace corvane::platform {

// Asks the screen reader to speak `text` politely, on behalf of `source` (a
// widget the accessibility bridge knows): an AT-SPI "object:announcement"
// event sent over the application's own accessibility bus connection. Does
// nothing while no assistive technology has turned the bridge on. True when
// the event was sent.
bool postAccessibleAnnouncement(QObject* source, const QString& text);

}  // namespace corvane::platform
