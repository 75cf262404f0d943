// The cloud save record as a slot may hold it: a record either reads whole or is refused, and
// one that reads, once stored, writes a record that reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ProfileStore.h"
#include "profile/SaveRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string record(reinterpret_cast<const char*>(data), size);
  std::string why;
  const auto values = SaveRecord::Read(record, why);
  if (!values) {
    if (why.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  auto profile = ProfileStore::InMemory();
  SaveRecord::Store(*values, *profile);
  const std::string written = SaveRecord::Write(*profile);
  const auto again = SaveRecord::Read(written, why);
  if (!again) __builtin_trap();
  auto second = ProfileStore::InMemory();
  SaveRecord::Store(*again, *second);
  if (SaveRecord::Write(*second) != written) __builtin_trap();
  return 0;
}
