#pragma once

// Time a test lets pass on purpose, named for why. A test otherwise waits for
// the event it needs, never for a guessed time.

#include "QtTestSupport.h"

namespace corvane::test {

// Time meant as time, never as a guess at how long something takes: the
// span over which a check looks for something that must not happen.
inline void expectNothingFor(int ms) { waitUntil([] { return false; }, ms); }
// A person's own pause: how long keys are held, or the moment between two
// presses a person needs anyway.
inline void personPause(int ms) { waitUntil([] { return false; }, ms); }

}  // namespace corvane::test
