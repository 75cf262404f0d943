// Run records as a server receives them from anyone: any bytes unpack and read or fail with a
// message, and what reads writes back to a record that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RunRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the packed form or the text inside it.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  RunRecord record;
  const auto error =
      data[0] & 1 ? RunRecord::Decode(bytes, record) : RunRecord::Parse(bytes, record);
  if (error) {
    if (error->empty()) __builtin_trap();
    return 0;
  }
  const std::string text = record.Text();
  RunRecord again;
  if (RunRecord::Parse(text, again) || again.Text() != text) __builtin_trap();
  const std::vector<uint8_t> packed = record.Encode();
  RunRecord unpacked;
  if (RunRecord::Decode(
          std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()),
          unpacked) ||
      unpacked.Text() != text)
    __builtin_trap();
  return 0;
}
