#pragma once

#include <cstdint>
#include <optional>

#include "DateTime.h"
#include "TimeSpan.h"

/// The device clock. Tests and tools can freeze it so that time-dependent rules are repeatable.
class Clock {
 public:
  /// Local time; follows the system clock unless frozen.
  DateTime Now() const;
  /// Freezes the clock at this UTC instant.
  void SetUtcNow(int64_t utcTicks);
  /// Moves a frozen clock; a live clock is frozen at its current time plus `span`.
  void Advance(TimeSpan span);
  bool IsFixed() const { return fixedUtcTicks_.has_value(); }

 private:
  int64_t UtcNowTicks() const;

  std::optional<int64_t> fixedUtcTicks_;
};
