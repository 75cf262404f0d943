// profile.db as other tools may leave its schema: the input is SQL run on a profile the game
// wrote (new tables, indexes and triggers, changed columns, a rewritten schema table, another
// schema version). The store opens whatever it finds, moving aside what it cannot use; the
// game's next writes, a NaN among them, then succeed, and a second start reads them back with
// nothing left to say.
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "FuzzDatabase.h"
#include "ProfileStore.h"

namespace fs = std::filesystem;

namespace {

// Schema work on the main database only: nothing that reaches another file.
int Authorize(void*, int action, const char* a, const char*, const char* database, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_PRAGMA: {
      const std::string name = a ? a : "";
      for (const char* allowed : {"user_version", "application_id", "writable_schema",
                                  "schema_version", "ignore_check_constraints"})
        if (sqlite3_stricmp(name.c_str(), allowed) == 0) return SQLITE_OK;
      return SQLITE_DENY;
    }
    default:
      return database && sqlite3_stricmp(database, "main") != 0 &&
                     sqlite3_stricmp(database, "temp") != 0
                 ? SQLITE_DENY
                 : SQLITE_OK;
  }
}

bool Mentions(const char* sql, const char* word) {
  std::string lower;
  for (const char* c = sql; *c; ++c)
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return lower.find(word) != std::string::npos;
}

void Damage(sqlite3* db, const std::string& sql) {
  sqlite3_set_authorizer(db, Authorize, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
  // A statement that would run forever is cut short.
  sqlite3_progress_handler(
      db, 100000, [](void*) { return 1; }, nullptr);
  const char* at = sql.c_str();
  for (int n = 0; *at && n < 64; ++n) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, at, -1, &statement, &tail) != SQLITE_OK || tail == at) break;
    // VACUUM INTO writes a file of its own.
    if (statement && !Mentions(sqlite3_sql(statement), "vacuum"))
      while (sqlite3_step(statement) == SQLITE_ROW) {
      }
    sqlite3_finalize(statement);
    at = tail;
  }
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  sqlite3_set_authorizer(db, nullptr, nullptr);
}

}  // namespace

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
  Damage(db, std::string(reinterpret_cast<const char*>(data), size));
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
