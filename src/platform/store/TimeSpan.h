#pragma once

#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

/// A signed length of time in 100 ns ticks.
struct TimeSpan {
  int64_t Ticks = 0;

  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  /// Rounds to the nearest tick (0.071 s is 709999.9999999999 ticks in doubles); saturates, NaN is
  /// zero.
  static TimeSpan FromSeconds(double seconds) { return FromUnits(seconds, TicksPerSecond); }
  static TimeSpan FromMinutes(double minutes) { return FromUnits(minutes, TicksPerMinute); }
  static TimeSpan FromHours(double hours) { return FromUnits(hours, TicksPerHour); }
  static TimeSpan FromDays(double days) { return FromUnits(days, TicksPerDay); }

  constexpr double TotalSeconds() const { return static_cast<double>(Ticks) / TicksPerSecond; }
  constexpr double TotalMinutes() const { return static_cast<double>(Ticks) / TicksPerMinute; }
  constexpr double TotalHours() const { return static_cast<double>(Ticks) / TicksPerHour; }
  constexpr double TotalDays() const { return static_cast<double>(Ticks) / TicksPerDay; }

  /// Components carry the sign of the span: -(1 h 30 min) has Hours() -1 and Minutes() -30.
  constexpr int Days() const { return static_cast<int>(Ticks / TicksPerDay); }
  constexpr int Hours() const { return static_cast<int>(Ticks / TicksPerHour % 24); }
  constexpr int Minutes() const { return static_cast<int>(Ticks / TicksPerMinute % 60); }
  constexpr int Seconds() const { return static_cast<int>(Ticks / TicksPerSecond % 60); }

  constexpr auto operator<=>(const TimeSpan&) const = default;
  constexpr TimeSpan operator+(TimeSpan o) const { return {Ticks + o.Ticks}; }
  constexpr TimeSpan operator-(TimeSpan o) const { return {Ticks - o.Ticks}; }
  constexpr TimeSpan operator-() const { return {-Ticks}; }
  constexpr TimeSpan& operator+=(TimeSpan o) {
    Ticks += o.Ticks;
    return *this;
  }
  constexpr TimeSpan& operator-=(TimeSpan o) {
    Ticks -= o.Ticks;
    return *this;
  }

 private:
  static TimeSpan FromUnits(double value, int64_t ticksPerUnit) {
    double ticks = value * static_cast<double>(ticksPerUnit);
    if (std::isnan(ticks)) return {};
    // 2^63 as a double; converting anything at or past it to int64 is undefined.
    constexpr double kLimit = 9223372036854775808.0;
    if (ticks >= kLimit) return {std::numeric_limits<int64_t>::max()};
    if (ticks <= -kLimit) return {std::numeric_limits<int64_t>::min()};
    return {std::llround(ticks)};
  }
};
