// Date-time stamps of the profile ("SavedTime" and the like) as a hand edit leaves them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  DateTime t;
  if (!DateTime::TryParseBinaryText(text, t)) return 0;
  // Whatever was read is a date of the calendar that can be shown, written and compared.
  (void)t.ToString();
  DateTime again;
  if (!DateTime::TryParseBinaryText(t.ToBinaryText(), again)) __builtin_trap();
  (void)(t - again);
  (void)(t + TimeSpan{1});
  (void)(t - TimeSpan{-1});
  (void)DateTime::FromUtcTicks(t.ToUtcTicks());
  return 0;
}
