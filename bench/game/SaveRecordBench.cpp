// The save record the cloud check writes and restores (goal: under 20 us each way).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ProfileStore.h"
#include "profile/ProfileKeys.h"
#include "profile/SaveRecord.h"

namespace {

// A played profile: every first-run key, stamps, and a few hundred keys the record skips.
std::unique_ptr<ProfileStore> PlayedProfile() {
  auto p = ProfileStore::InMemory();
  for (const auto& d : ProfileKeys::FirstRunDefaults()) {
    if (auto* i = std::get_if<int>(&d.Value)) p->SetInt(d.Key, *i + 7);
    if (auto* f = std::get_if<float>(&d.Value)) p->SetFloat(d.Key, *f * 0.9f);
  }
  p->SetString("UnlockedLevels", ProfileKeys::EmptyUnlockedLevels());
  p->SetInt("TimePlayed", 123456);
  p->SetInt("Currency", 1234567);
  p->SetString("SavedTime", "-8584321098765432100");
  p->SetString("SavedTimeVIP", "-8584321098765432101");
  for (int i = 0; i < 300; ++i) p->SetInt("Other" + std::to_string(i), i);
  return p;
}

void BM_GetSaveString(benchmark::State& state) {
  auto p = PlayedProfile();
  for (auto _ : state) benchmark::DoNotOptimize(SaveRecord::Write(*p));
}
BENCHMARK(BM_GetSaveString)->Unit(benchmark::kMicrosecond);

void BM_LoadSaveString(benchmark::State& state) {
  auto from = PlayedProfile();
  const std::string record = SaveRecord::Write(*from);
  auto to = PlayedProfile();
  for (auto _ : state) {
    std::string why;
    auto values = SaveRecord::Read(record, why);
    SaveRecord::Store(*values, *to);
    benchmark::DoNotOptimize(to);
  }
}
BENCHMARK(BM_LoadSaveString)->Unit(benchmark::kMicrosecond);

}  // namespace
