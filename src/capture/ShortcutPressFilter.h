#pragma once

#include <QtGlobal>

#include <optional>

namespace corvane {

// Tells a person's presses of the desktop's shortcut from the repeats the
// desktop sends while the keys are held. Times are milliseconds on one
// monotonic clock.
//
// Where the desktop also reports the key going up (Plasma does, in whatever
// order the keys are let go), the key's state decides: a press while the key
// is down is a repeat, the first press after it went up is new, however late
// either arrives. Where it reports none (GNOME runs the forwarder once per
// press and once per repeat), only timing is left: a held key's repeats come
// in a steady stream, much closer together than a person lets go and presses
// again, so a press is a repeat when it follows the previous one (press or
// repeat) within `repeatGapMs`. The first repeat comes after the desktop's
// repeat delay and cannot be told from a new press that way; the capture
// the held press started is still under way then and drops it.
class ShortcutPressFilter {
public:
    // Desktops repeat every 25 to 50 ms by default; a person's release and
    // new press takes well over this.
    static constexpr qint64 repeatGapMs = 150;
    // A key reported down that has sent nothing for this long went up
    // without the desktop saying so: its repeats would have kept coming.
    static constexpr qint64 heldSilenceMs = 1500;

    explicit ShortcutPressFilter(bool releasesReported) : releasesReported_(releasesReported) {}

    // True when the press at `now` is a person's new press.
    bool press(qint64 now);
    void release(qint64 now);

private:
    bool releasesReported_;
    bool down_ = false;
    std::optional<qint64> lastDelivered_;
};

}  // namespace corvane
