// Profile rows as hand edits and other tools leave them. Each input line is one row:
// key TAB declared type TAB storage class (i, r, t, b or n) TAB value. The store opens whatever it
// finds, salvages what it can, and a second start has nothing left to say.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzDatabase.h"
#include "ProfileStore.h"

namespace fs = std::filesystem;

namespace {

void WriteRows(const fs::path& file, const std::string& text) {
  sqlite3* db = fuzz::OpenMemory();
  sqlite3_exec(db,
               "CREATE TABLE profile(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK (type IN "
               "('int','float','string')), value); PRAGMA user_version=1;"
               "PRAGMA ignore_check_constraints=ON",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO profile VALUES (?1, ?2, ?3)", -1, &insert,
                     nullptr);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    auto f = fuzz::Split(line, '\t');
    f.resize(4);
    sqlite3_bind_text(insert, 1, f[0].data(), static_cast<int>(f[0].size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, f[1].data(), static_cast<int>(f[1].size()), SQLITE_TRANSIENT);
    const std::string& v = f[3];
    switch (f[2].empty() ? 't' : f[2][0]) {
      case 'i':
        sqlite3_bind_int64(insert, 3, std::strtoll(v.c_str(), nullptr, 10));
        break;
      case 'r':
        sqlite3_bind_double(insert, 3, std::strtod(v.c_str(), nullptr));
        break;
      case 'b':
        sqlite3_bind_blob(insert, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        break;
      case 'n':
        sqlite3_bind_null(insert, 3);
        break;
      default:
        sqlite3_bind_text(insert, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  fuzz::SaveMemory(db, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FewerAllocations();
  const fs::path file = fuzz::FreshFolder("roadgunner-fuzz-profile") / "profile.db";
  WriteRows(file, std::string(reinterpret_cast<const char*>(data), size));

  std::vector<std::string> keys;
  {
    auto store = ProfileStore::Open(file, [](const std::string&) {});
    keys = store->Keys();
    for (const auto& key : keys) {
      (void)store->GetInt(key);
      (void)store->GetFloat(key);
      (void)store->GetString(key);
    }
    store->SetInt("Currency", store->GetInt("Currency"));
  }
  int reports = 0;
  auto again = ProfileStore::Open(file, [&](const std::string&) { ++reports; });
  // Salvage puts the file right: the next start reads it as it is, every key still there.
  if (reports != 0) __builtin_trap();
  for (const auto& key : keys)
    if (!again->HasKey(key)) __builtin_trap();
  return 0;
}
