// profile.db as other tools may leave its schema: the input is SQL run on a profile the game
// wrote (new tables, indexes and triggers, changed columns, a rewritten schema table, another
// schema version). The store opens whatever it finds, moving aside what it cannot use; the
// game's next writes, a NaN among them, then succeed, and a second start reads them back with
// nothing left to say.
#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "FuzzDatabase.h"
#include "ProfileStore.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FewerAllocations();
  // A profile as the game leaves it, made once.
  static sqlite3* const played = [] {
    const fs::path made = fuzz::FreshFolder("roadgunner-fuzz-schema") / "played.db";
    {
      auto store = ProfileStore::Open(made, [](const std::string&) {});
      store->SetInt("Currency", 5);
      store->SetFloat("MusicVolume", 0.5f);
      store->SetString("UnlockedLevels", "1|0|0");
    }
    return fuzz::LoadMemory(made);
  }();
  const fs::path file = fuzz::FreshFolder("roadgunner-fuzz-schema") / "profile.db";
  sqlite3* db = fuzz::OpenMemory();
  sqlite3_backup* copy = sqlite3_backup_init(db, "main", played, "main");
  sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  fuzz::DamageSchema(db, std::string(reinterpret_cast<const char*>(data), size));
  fuzz::SaveMemory(db, file);

  {
    auto store = ProfileStore::Open(file, [](const std::string&) {});
    store->SetInt("Currency", 1234);
    store->SetInt("Gems", 1234);
    store->SetFloat("EffectsVolume", std::numeric_limits<float>::quiet_NaN());
    store->SetString("Name", "Currency");
    store->Flush();
    if (!store->LastFlushError().empty()) __builtin_trap();
  }
  int reports = 0;
  auto again = ProfileStore::Open(file, [&](const std::string&) { ++reports; });
  if (reports != 0) __builtin_trap();
  if (again->GetInt("Currency") != 1234 || again->GetInt("Gems") != 1234) __builtin_trap();
  if (!std::isnan(again->GetFloat("EffectsVolume", 0.0f))) __builtin_trap();
  if (again->GetString("Name") != "Currency") __builtin_trap();
  return 0;
}
