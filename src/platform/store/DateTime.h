#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "TimeSpan.h"

/// A local wall-clock date and time, years 1 to 9999. Conversions to and from UTC use the process's
/// current time zone (TZ), read again on every conversion.
class DateTime {
 public:
  /// 100 ns ticks since 0001-01-01 00:00:00 local wall time.
  int64_t LocalTicks = 0;

  /// 9999-12-31 23:59:59.9999999.
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;

  /// Throws std::out_of_range for a field outside the calendar (month 13, Feb 30, year 0,
  /// hour 24...).
  static DateTime FromLocal(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0);
  /// Results beyond the calendar's ends are clamped to them.
  static DateTime FromUtcTicks(int64_t utcTicks);
  /// A local time skipped or repeated by a daylight-saving change resolves as mktime does.
  int64_t ToUtcTicks() const;

  /// Bit 63 set (a local time), bits 0..61 the UTC ticks. UTC ticks just before year 1 (a time
  /// early on 0001-01-01 east of UTC) wrap into the top of the 62-bit range and back.
  int64_t ToBinary() const;
  static DateTime FromBinary(int64_t binary);
  std::string ToBinaryText() const;
  /// False, leaving `out` untouched, unless the whole text is a decimal int64 (optional '-').
  static bool TryParseBinaryText(const std::string& text, DateTime& out);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  /// "MM/dd/yyyy HH:mm:ss".
  std::string ToString() const;

  constexpr auto operator<=>(const DateTime&) const = default;
  /// Local minus local: across a daylight-saving change this is wall-clock time, not elapsed time.
  constexpr TimeSpan operator-(const DateTime& o) const { return {LocalTicks - o.LocalTicks}; }
  /// Saturates at the calendar's ends.
  DateTime operator+(TimeSpan span) const;
  DateTime operator-(TimeSpan span) const;
};
