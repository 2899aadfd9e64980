/*
 * Decides from the previous event's time and the key state whether a press is new.
 */
#include "capture/ShortcutPressFilter.h"

namespace corvane {

bool ShortcutPressFilter::press(qint64 now) {
    const std::optional<qint64> previous = lastDelivered_;
    const bool wasDown = down_;
    lastDelivered_ = now;
    down_ = true;
    if (!previous) return true;
    const qint64 sincePrevious = now - *previous;
    if (releasesReported_) return !wasDown || sincePrevious > heldSilenceMs;
    // Presses at 0, 100 and 200 ms give true, false, false, since a rejected repeat also restarts
    // the gap.
    return sincePrevious >= repeatGapMs;
}

void ShortcutPressFilter::release(qint64 now) {
    down_ = false;
    lastDelivered_ = now;
}

}  // namespace corvane
