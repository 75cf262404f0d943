/*
 * Computes UTC period starts by whole-day arithmetic on milliseconds since the epoch, and turns
 * spans and times into text.
 */
#include "Periods.h"

#include <chrono>
#include <cstdio>

namespace {
constexpr int64_t kDayMs = 86400LL * 1000;
// Rounds down where / rounds toward zero, so that times before 1970 fall in the right day: -1 ms
// is in day -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

int64_t Periods::StartOf(Span span, int64_t nowMs) {
  int64_t day = FloorDiv(nowMs, kDayMs);
  switch (span) {
    case Span::AllTime:
      return 0;
    case Span::Daily:
      return day * kDayMs;
    case Span::Weekly: {
      // 1970-01-01 was a Thursday, three days after a Monday.
      int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
      // Day 0 gives 3, so its week starts on day -3; day 4, a Monday, gives 0. Adding 7 keeps the
      // result within 0 to 6 for negative days.
      return (day - sinceMonday) * kDayMs;
    }
  }
  return 0;
}

std::optional<Span> Periods::SpanNamed(std::string_view name) {
  if (name == "all_time") return Span::AllTime;
  if (name == "weekly") return Span::Weekly;
  if (name == "daily") return Span::Daily;
  return std::nullopt;
}

const char* Periods::NameOf(Span span) {
  switch (span) {
    case Span::AllTime:
      return "all_time";
    case Span::Weekly:
      return "weekly";
    case Span::Daily:
      return "daily";
  }
  return "all_time";
}

std::string Periods::Iso(int64_t ms) {
  using namespace std::chrono;
  sys_days days{std::chrono::days{FloorDiv(ms, kDayMs)}};
  year_month_day ymd{days};
  // Between 0 and one day less 1 ms, before 1970 too, so no field below is negative.
  int64_t rest = ms - FloorDiv(ms, kDayMs) * kDayMs;
  char out[40];
  std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(rest / 3600000),
                static_cast<int>(rest / 60000 % 60), static_cast<int>(rest / 1000 % 60),
                static_cast<int>(rest % 1000));
  return out;
}
