// "UnlockedLevels" as a hand edit or a cloud record may leave it: read, it always gives 31 flags
// that write back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "profile/UnlockedLevels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const UnlockedLevels::Flags flags = UnlockedLevels::Parse(text);
  const std::string written = UnlockedLevels::Format(flags);
  if (UnlockedLevels::Parse(written) != flags) __builtin_trap();
  return 0;
}
