// The device clock as a replayed file drives it: its "clock" and every "frame" line reach the
// clock as they are. Whatever they hold, the clock stays within the dates a stamp can hold, and
// its stamps read back (the sanitizers catch an overflow on the way).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Clock.h"
#include "DateTime.h"
#include "TimeSpan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(int64_t)) return 0;
  int64_t start = 0;
  std::memcpy(&start, data, sizeof start);
  Clock clock;
  clock.SetUtcNow(start);
  for (size_t at = sizeof start; at + sizeof(double) <= size; at += sizeof(double)) {
    double seconds = 0;
    std::memcpy(&seconds, data + at, sizeof seconds);
    clock.Advance(TimeSpan::FromSeconds(seconds));
    const DateTime now = clock.Now();
    if (now.ToUtcTicks() < 0 || now.ToUtcTicks() > DateTime::MaxTicks) __builtin_trap();
    DateTime back;
    if (!DateTime::TryParseBinaryText(now.ToBinaryText(), back) || back != now) __builtin_trap();
  }
  return 0;
}
