#pragma once

#include <cstdint>

/// Bounds of the profile's values that more than one place keeps: the garage and the bot stop
/// at them, and a cloud record beyond them is refused.
struct ProfileLimits {
  /// A stat's points (speed, power, health, armour).
  static constexpr int32_t kStatMax = 50;
  /// A boost's level; 0 is none.
  static constexpr int32_t kBoostMax = 3;
  /// Ten years of play: no record of a real player holds more.
  static constexpr int32_t kPlayTimeMaxSeconds = 10 * 365 * 24 * 3600;
  static constexpr int64_t kPlayTimeMaxMs = int64_t{kPlayTimeMaxSeconds} * 1000;
};
