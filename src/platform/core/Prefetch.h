#pragma once

#include <cstddef>

/// The line the layouts are laid out by: the pool's size classes, each object's and component's
/// first line, a script's HotBytes.
inline constexpr size_t kCacheLine = 64;

/// Asks for the cache line at `p` ahead of its use; never faults, whatever `p` is.
/// The empty asm keeps the request: GCC 12 drops a bare __builtin_prefetch of a loaded pointer
/// in loops that call out, which is every pass over the world's lists.
inline void Prefetch(const void* p) {
  asm volatile("" : : "r"(p));
  __builtin_prefetch(p);
}

/// The same, for a line about to be written.
inline void PrefetchForWrite(const void* p) {
  asm volatile("" : : "r"(p));
  __builtin_prefetch(p, 1);
}

// How many items ahead each pass asks for what it will read. A pass asks for an item's first
// link (a component, a slot, an object) twice or three times as far ahead as for what that link
// leads to, so that each request goes out once the line it follows from has come. They are here
// together so that a change to one is measured with the others in place
// (scripts/bench-compare.sh, the 10,000-object battle).
/// The hook pass over the scripts, which does little for each: scripts 32 ahead, objects 16.
inline constexpr size_t kAheadHooks = 16;
/// The body pass, which does the least for each item: bodies 48 ahead, objects 24.
inline constexpr size_t kAheadBodies = 24;
/// The collider pass: colliders 32 ahead, objects 16.
inline constexpr size_t kAheadColliders = 16;
/// Starts, mostly of effects a hit made a frame ago: scripts 8 ahead, objects 4.
inline constexpr size_t kAheadStarts = 4;
/// Destructions that come due, a second after they were asked: slots 8 ahead, objects 4.
inline constexpr size_t kAheadDue = 4;
/// Unhooking the doomed from their tags and parents: the object and its tag, 6 ahead.
inline constexpr size_t kAheadUnhook = 6;
/// Freeing the doomed: component lists 12 ahead, their buffers 8, the components 4.
inline constexpr size_t kAheadFree = 4;
/// Contact dispatch: objects 3 pairs ahead, component arrays 2, scripts 1.
inline constexpr size_t kAheadContacts = 3;
