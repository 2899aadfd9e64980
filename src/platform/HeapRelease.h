#pragma once

namespace corvane::platform {

// Hands memory the allocator holds free (the unused top of the heap and whole
// free pages inside it and in the threads' arenas) back to the system. A tray
// app spends most of its life idle; without this, what a burst of work
// allocated and freed stays counted against it. Does nothing where the C
// library has no such call.
void releaseFreeHeap();

}  // namespace corvane::platform
