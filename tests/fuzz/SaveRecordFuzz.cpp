// The cloud save record as a slot may hold it: a record either reads whole or is refused, and
// one that reads, once stored, writes a record that reads back to the same values. A record the
// profile check takes holds a play time a counter can still count on from, and passes the check
// again after the round trip.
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
  const bool holdable = SaveRecord::Check(*values, why);
  if (!holdable && why.empty()) __builtin_trap();
  auto profile = ProfileStore::InMemory();
  SaveRecord::Store(*values, *profile);
  if (holdable) {
    const int32_t played = profile->GetInt("TimePlayed");
    if (played < 0 || played > INT32_MAX - 1) __builtin_trap();
  }
  const std::string written = SaveRecord::Write(*profile);
  const auto again = SaveRecord::Read(written, why);
  if (!again) __builtin_trap();
  auto second = ProfileStore::InMemory();
  SaveRecord::Store(*again, *second);
  if (SaveRecord::Write(*second) != written) __builtin_trap();
  if (holdable && !SaveRecord::Check(*again, why)) __builtin_trap();
  return 0;
}
