#pragma once

namespace corvane::platform {

// Hands memory the allocator holds free (the unused top of the heap and whole
// free pages inside it and in the threads' arenas) back to the system. A tray
// app spends most of its life idle; without this, what a burst of work
// allocated and freed stays counted against it. Does nothing where the C
// library has no such call.
void releaseFreeHeap();

// Called first thing in main, once. Blocks of 128 KiB and more (images,
// glyph caches, decoded sounds, network buffers) get mappings of their own,
// given back the moment they are freed. The C library's default raises that
// bound to the size of each large block freed, so after the first panel such
// blocks are cut from the heap, and the live objects left between them keep
// pages that releaseFreeHeap() cannot hand back. Threads share two arenas
// instead of one each: an idle arena's last pages stay counted against us.
void configureHeap();

}  // namespace corvane::platform
