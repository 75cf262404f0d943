#include "DateTime.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

constexpr int64_t kTicksPerSecond = TimeSpan::TicksPerSecond;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kDaysFromYear1To1970 = 719'162;
constexpr int64_t kUnixEpochSeconds = kDaysFromYear1To1970 * kSecondsPerDay;
constexpr int64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFF;
constexpr int64_t kTicksCeiling = kTicksMask + 1;
constexpr uint64_t kLocalFlag = uint64_t{1} << 63;

// tzset() looks the zone file up again on every call (a file system walk, microseconds), and
// the energy timer asks for local times every frame. A changed TZ variable is taken at once; a
// changed zone file is noticed within a second.
class ZoneCache {
 public:
  /// Before a local-time conversion that does not load the zone by itself.
  void Refresh() {
    std::lock_guard lock(mutex_);
    const char* tz = std::getenv("TZ");
    const auto now = std::chrono::steady_clock::now();
    // The steady clock keeps a change of the system time from stretching or cutting short this
    // second.
    if (loaded_ && Same(tz) && now - when_ < std::chrono::seconds(1)) return;
    tzset();
    Note(tz, now);
  }
  /// After a call that loaded the zone of the current TZ itself (mktime).
  void Loaded() {
    std::lock_guard lock(mutex_);
    Note(std::getenv("TZ"), std::chrono::steady_clock::now());
  }

 private:
  // An unset TZ is told apart from one that is set by hadTz_; the texts are compared only when TZ
  // was set both times.
  bool Same(const char* tz) const { return hadTz_ == (tz != nullptr) && (!tz || tz_ == tz); }
  void Note(const char* tz, std::chrono::steady_clock::time_point now) {
    loaded_ = true;
    hadTz_ = tz != nullptr;
    tz_ = tz ? tz : "";
    when_ = now;
  }
  std::mutex mutex_;
  bool loaded_ = false, hadTz_ = false;
  std::string tz_;
  std::chrono::steady_clock::time_point when_;
};
ZoneCache& Zone() {
  static ZoneCache cache;
  return cache;
}

// Rounds down where C++ division rounds toward zero, so times before an epoch land in the earlier
// day: FloorDiv(-1, 86400) has q = 0 and a remainder, and gives -1.
constexpr int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A sum can overflow only when both operands have the same sign, so the sign of b alone tells
// which end was passed.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

DateTime Clamped(int64_t ticks) {
  return DateTime{std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks)};
}

// Proleptic Gregorian days since 1970-01-01 (H. Hinnant's algorithm), valid far beyond time_t.
constexpr int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Years are counted from 1 March, which puts the leap day last; January and February belong to
  // the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: April is m = 1,
  // and 155 / 5 = 31.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146'097 + dayOfEra - 719'468;
}

// The two ends of the calendar are checked at compile time, so a slip in the day constants or in
// DaysFromCivil does not build.
static_assert(DaysFromCivil(1, 1, 1) == -kDaysFromYear1To1970);
static_assert((DaysFromCivil(10000, 1, 1) + kDaysFromYear1To1970) * TimeSpan::TicksPerDay - 1 ==
              DateTime::MaxTicks);

struct Fields {
  int64_t Year;
  int Month, Day, Hour, Minute, Second;
};

// The inverse of DaysFromCivil, plus the time of day; ticks below a second are dropped. For 0
// ticks, days is 306, dayOfYear 306 and mp 10, which gives month 1, day 306 - 306 + 1 = 1 and year
// 0 + 1 = 1.
constexpr Fields Split(int64_t localTicks) {
  const int64_t seconds = FloorDiv(localTicks, kTicksPerSecond);
  const int64_t days = FloorDiv(seconds, kSecondsPerDay) - kDaysFromYear1To1970 + 719'468;
  const int64_t secondOfDay = seconds - FloorDiv(seconds, kSecondsPerDay) * kSecondsPerDay;
  const int64_t era = FloorDiv(days, 146'097);
  const int64_t dayOfEra = days - era * 146'097;
  // Leap days are taken out before dividing by 365. On the era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0),
          month,
          static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1),
          static_cast<int>(secondOfDay / 3600),
          static_cast<int>(secondOfDay / 60 % 60),
          static_cast<int>(secondOfDay % 60)};
}

constexpr bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The seconds the C library's time_t holds, a day inside either end (a zone's offset fits).
constexpr int64_t kFirst = int64_t{std::numeric_limits<time_t>::min()} + kSecondsPerDay;
constexpr int64_t kLast = int64_t{std::numeric_limits<time_t>::max()} - kSecondsPerDay;

// Seconds that local wall time is ahead of UTC at this instant. Where time_t is 32 bits (the
// browser's), an instant beyond its range takes the offset at the nearest one within it.
int64_t OffsetAtUnixSeconds(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(std::clamp(unixSeconds, kFirst, kLast));
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  const int64_t wall =
      DaysFromCivil(int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday) *
          kSecondsPerDay +
      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // The offset at the nearest instant time_t holds, not the distance to a clamped one.
  return wall - static_cast<int64_t>(t);
}

}  // namespace

DateTime DateTime::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  // The month is tested before DaysInMonth, which uses it as an array index.
  const bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                     day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
                     minute <= 59 && second >= 0 && second <= 59;
  if (!valid) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    throw std::out_of_range(std::string("DateTime: ") + text + " is not a valid date and time");
  }
  const int64_t days = DaysFromCivil(year, month, day) + kDaysFromYear1To1970;
  const int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return {seconds * kTicksPerSecond};
}

DateTime DateTime::FromUtcTicks(int64_t utcTicks) {
  // localtime_r, unlike localtime, need not notice a changed TZ by itself.
  Zone().Refresh();
  // Whole seconds are enough to find the offset; the fraction stays in utcTicks and is carried
  // through the addition.
  const int64_t unixSeconds = FloorDiv(utcTicks, kTicksPerSecond) - kUnixEpochSeconds;
  return Clamped(SaturatingAdd(utcTicks, OffsetAtUnixSeconds(unixSeconds) * kTicksPerSecond));
}

int64_t DateTime::ToUtcTicks() const {
  const Fields f = Split(LocalTicks);
  tm local{};
  local.tm_year = static_cast<int>(f.Year - 1900);
  local.tm_mon = f.Month - 1;
  local.tm_mday = f.Day;
  local.tm_hour = f.Hour;
  local.tm_min = f.Minute;
  local.tm_sec = f.Second;
  local.tm_isdst = -1;
  const int64_t localSeconds = FloorDiv(LocalTicks, kTicksPerSecond) - kUnixEpochSeconds;
  // Where time_t is 32 bits (the browser's), mktime cannot say so beyond its range but wraps.
  const bool fits = localSeconds >= kFirst && localSeconds <= kLast;
  errno = 0;
  const time_t utc = fits ? mktime(&local) : static_cast<time_t>(-1);  // reads TZ afresh
  const int failure = fits ? errno : EOVERFLOW;
  Zone().Loaded();
  // -1 is also a real instant (1969-12-31 23:59:59 UTC); only errno tells a failure.
  const int64_t offset = utc == static_cast<time_t>(-1) && failure != 0
                             ? OffsetAtUnixSeconds(localSeconds)
                             : localSeconds - static_cast<int64_t>(utc);
  return LocalTicks - offset * kTicksPerSecond;
}

int64_t DateTime::ToBinary() const {
  // Masking a negative count (early on 0001-01-01 east of UTC) wraps it into the top of the range.
  return static_cast<int64_t>((static_cast<uint64_t>(ToUtcTicks()) & kTicksMask) | kLocalFlag);
}

DateTime DateTime::FromBinary(int64_t binary) {
  int64_t utc = binary & kTicksMask;
  // The top day of the range stands for negative counts: -1 is masked to kTicksMask, and taking
  // kTicksCeiling away gives -1 again. MaxTicks lies far below that day, so real dates are not
  // mistaken for it.
  if (utc > kTicksCeiling - TimeSpan::TicksPerDay) utc -= kTicksCeiling;
  return FromUtcTicks(utc);
}

std::string DateTime::ToBinaryText() const { return std::to_string(ToBinary()); }

bool DateTime::TryParseBinaryText(const std::string& text, DateTime& out) {
  int64_t binary = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no spaces and takes no '+', and reports empty or overflowing text as an
  // error; comparing ptr with end refuses trailing characters.
  const auto [ptr, ec] = std::from_chars(text.data(), end, binary);
  if (ec != std::errc{} || ptr != end) return false;
  out = FromBinary(binary);
  return true;
}

// Each of these getters splits the ticks anew; code that needs several fields can split once, as
// ToString does.
int DateTime::Year() const { return static_cast<int>(Split(LocalTicks).Year); }
int DateTime::Month() const { return Split(LocalTicks).Month; }
int DateTime::Day() const { return Split(LocalTicks).Day; }
int DateTime::Hour() const { return Split(LocalTicks).Hour; }
int DateTime::Minute() const { return Split(LocalTicks).Minute; }
int DateTime::Second() const { return Split(LocalTicks).Second; }

std::string DateTime::ToString() const {
  const Fields f = Split(LocalTicks);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04lld %02d:%02d:%02d", f.Month, f.Day,
                static_cast<long long>(f.Year), f.Hour, f.Minute, f.Second);
  return text;
}

DateTime DateTime::operator+(TimeSpan span) const {
  return Clamped(SaturatingAdd(LocalTicks, span.Ticks));
}

DateTime DateTime::operator-(TimeSpan span) const {
  // The smallest int64 has no positive counterpart, so it cannot be negated; taking it from any
  // time in the calendar passes the upper end anyway.
  return span.Ticks == std::numeric_limits<int64_t>::min() ? Clamped(MaxTicks)
                                                           : *this + TimeSpan{-span.Ticks};
}
