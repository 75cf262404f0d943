#pragma once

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
