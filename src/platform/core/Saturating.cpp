/*
 * Adds and narrows integers so that results stop at the int32_t limits and do not wrap.
 */
#include "Saturating.h"

#include <limits>

int32_t Saturating::Clamp(int64_t value) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value < lo ? lo : value > hi ? hi : value);
}

int32_t Saturating::Add(int32_t a, int64_t b) {
  int64_t sum = 0;
  // The 64-bit sum can itself overflow when b is near its limits. As `a` is small beside them, the
  // sign of b tells which end was passed.
  if (__builtin_add_overflow(static_cast<int64_t>(a), b, &sum))
    return b > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  return Clamp(sum);
}
