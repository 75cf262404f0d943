#include "Clock.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

int64_t SystemUtcTicks() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, TimeSpan::TicksPerSecond>>;
  const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
  // Floor rounds toward the past even before 1970, where a plain duration_cast would round toward
  // zero.
  return std::chrono::floor<Ticks>(sinceUnixEpoch).count() + kUnixEpochTicks;
}

}  // namespace

DateTime Clock::Now() const { return DateTime::FromUtcTicks(UtcNowTicks()); }

int64_t Clock::UtcNowTicks() const { return fixedUtcTicks_ ? *fixedUtcTicks_ : SystemUtcTicks(); }

void Clock::SetUtcNow(int64_t utcTicks) { fixedUtcTicks_ = utcTicks; }

void Clock::Advance(TimeSpan span) {
  // A replayed frame may be any length and a recorded clock any instant: the clock stays within
  // the dates a stamp can hold instead of wrapping.
  int64_t ticks = 0;
  if (__builtin_add_overflow(UtcNowTicks(), span.Ticks, &ticks))
    ticks = span.Ticks > 0 ? DateTime::MaxTicks : 0;
  fixedUtcTicks_ = std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks);
}
