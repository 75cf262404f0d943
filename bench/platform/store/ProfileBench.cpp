/*
 * Measures three costs of a ProfileStore holding 600 keys, 200 of each type: reading, flushing
 * changed keys and flushing with nothing changed. Each benchmark builds its own BenchProfile
 * before its timing loop, so opening and filling the store are never timed. The folder name joins
 * the process id to a per-benchmark suffix, which keeps the stores apart.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProfileStore.h"

namespace {

// A profile the size of a real save, in a folder of its own that is removed afterwards.
class BenchProfile {
 public:
  explicit BenchProfile(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() /
             ("roadgunner-bench-" + std::to_string(getpid()) + "-" + name)) {
    // A run cut short skips the destructor, so leftovers under the same name go first.
    std::filesystem::remove_all(dir_);
    Store = ProfileStore::Open(dir_ / "profile.db", [](const std::string&) {});
    for (int i = 0; i < 200; ++i) {
      Store->SetInt("int" + std::to_string(i), i);
      Store->SetFloat("float" + std::to_string(i), static_cast<float>(i) * 0.25f);
      Store->SetString("string" + std::to_string(i), "value " + std::to_string(i));
    }
    // Writes the 600 keys out now; otherwise the first timed flush would carry them.
    Store->Flush();
  }
  ~BenchProfile() {
    // Members outlive the destructor's body, so the store is closed by hand before its folder
    // goes.
    Store.reset();
    std::filesystem::remove_all(dir_);
  }
  BenchProfile(const BenchProfile&) = delete;
  BenchProfile& operator=(const BenchProfile&) = delete;

  std::unique_ptr<ProfileStore> Store;

 private:
  std::filesystem::path dir_;
};

// What a menu frame reads: 20 existing keys of all three types.
void BM_ProfileRead(benchmark::State& state) {
  BenchProfile profile("read");
  std::vector<std::string> ints, floats, strings;
  // The largest indices are 78, 102 and 95, all below 200, so no read misses.
  for (int i = 0; i < 7; ++i) ints.push_back("int" + std::to_string(i * 13));
  for (int i = 0; i < 7; ++i) floats.push_back("float" + std::to_string(i * 17));
  for (int i = 0; i < 6; ++i) strings.push_back("string" + std::to_string(i * 19));
  const ProfileStore& store = *profile.Store;
  for (auto _ : state) {
    for (const std::string& key : ints) benchmark::DoNotOptimize(store.GetInt(key));
    for (const std::string& key : floats) benchmark::DoNotOptimize(store.GetFloat(key));
    for (const std::string& key : strings) benchmark::DoNotOptimize(store.GetString(key));
  }
  state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_ProfileRead);

// A frame that changed `range(0)` keys, then flushed them to the file.
void BM_ProfileFlush(benchmark::State& state) {
  BenchProfile profile("flush" + std::to_string(state.range(0)));
  const auto dirty = static_cast<int>(state.range(0));
  std::vector<std::string> keys;
  for (int i = 0; i < dirty; ++i) keys.push_back("int" + std::to_string(i * 11));
  int32_t frame = 1000;
  for (auto _ : state) {
    // Starts above the filled values and rises each pass, so every SetInt brings a new value.
    ++frame;
    for (const std::string& key : keys) profile.Store->SetInt(key, frame);
    profile.Store->Flush();
  }
}
BENCHMARK(BM_ProfileFlush)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Most frames change nothing.
void BM_ProfileFlushClean(benchmark::State& state) {
  BenchProfile profile("clean");
  for (auto _ : state) profile.Store->Flush();
}
BENCHMARK(BM_ProfileFlushClean);

}  // namespace
