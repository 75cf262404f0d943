#pragma once

#include <cstdint>

/// Balances and counters stop at the ends of int32 rather than wrap.
struct Saturating {
  static int32_t Clamp(int64_t value);
  static int32_t Add(int32_t a, int64_t b);
};
