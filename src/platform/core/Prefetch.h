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
// link (a component, an object) twice or three times as far ahead as for what that link leads
// to, so that each request goes out once the line it follows from has come. They are here
// together so that a change to one is measured with the others in place. The figures: how much
// slower BM_BattleFrame/10000 ran without each, the lowest of each build's p50s over 8 to 12
// alternating runs (`REPS=8 scripts/bench-compare.sh 10000` prints them), on a host so busy that
// the medians moved by more. Starts, due destructions and the unhooking of the doomed asked
// ahead too, and went: without them it ran no slower (0.99 to 1.01, and 1.00 together).
/// The hook pass over the scripts, which does little for each: scripts 32 ahead, objects 16.
/// Without: 22 % slower.
inline constexpr size_t kAheadHooks = 16;
/// The body pass, which does the least for each item: bodies 48 ahead, objects 24. Without: no
/// slower measured; kept, as it is one call of the helper the other passes use.
inline constexpr size_t kAheadBodies = 24;
/// The collider pass: colliders 32 ahead, objects 16. Without: 3 % slower.
inline constexpr size_t kAheadColliders = 16;
/// Freeing the doomed: component lists 12 ahead, their buffers 8, the components 4. Without:
/// 12 % slower.
inline constexpr size_t kAheadFree = 4;
/// Contact dispatch: objects 3 pairs ahead, component arrays 2, scripts 1. Without: 0 to 6 %
/// slower over three measurements.
inline constexpr size_t kAheadContacts = 3;
