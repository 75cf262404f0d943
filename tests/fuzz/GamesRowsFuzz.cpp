// The games service's rows as another tool may leave them. Each input line is one row:
// table letter (a, s or g) TAB then the columns, TAB-separated, each led by its storage class
// (i, r, t, b or n). The service opens whatever it finds and answers every question.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzDatabase.h"
#include "GamesDatabase.h"

namespace fs = std::filesystem;

namespace {

// The first character picks the storage class and the rest is the value: "i42" binds the integer
// 42, "t" an empty text. An empty field or an unknown letter binds null.
void Bind(sqlite3_stmt* st, int at, const std::string& field) {
  const std::string v = field.empty() ? std::string() : field.substr(1);
  switch (field.empty() ? 'n' : field[0]) {
    case 'i':
      sqlite3_bind_int64(st, at, std::strtoll(v.c_str(), nullptr, 10));
      break;
    case 'r':
      sqlite3_bind_double(st, at, std::strtod(v.c_str(), nullptr));
      break;
    case 't':
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, since v is gone before the
      // statement is stepped.
      sqlite3_bind_text(st, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      break;
    case 'b':
      sqlite3_bind_blob(st, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      break;
    default:
      sqlite3_bind_null(st, at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FewerAllocations();
  // The service's own tables, made once.
  static sqlite3* const empty = [] {
    const fs::path made = fuzz::FreshFolder("roadgunner-fuzz-games") / "empty.db";
    GamesDatabase::Open(made);
    return fuzz::LoadMemory(made);
  }();
  const fs::path file = fuzz::FreshFolder("roadgunner-fuzz-games") / "games.db";
  sqlite3* db = fuzz::OpenMemory();
  sqlite3_backup* copy = sqlite3_backup_init(db, "main", empty, "main");
  sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(in, line);) {
    auto f = fuzz::Split(line, '\t');
    const char* sql = nullptr;
    if (f[0] == "a") sql = "INSERT OR REPLACE INTO achievements VALUES (?1, ?2, ?3)";
    if (f[0] == "s") sql = "INSERT INTO scores VALUES (?1, ?2, ?3)";
    if (f[0] == "g") sql = "INSERT OR REPLACE INTO slots VALUES (?1, ?2, ?3, ?4, ?5)";
    sqlite3_stmt* st = nullptr;
    if (!sql || sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
      Bind(st, i, static_cast<size_t>(i) < f.size() ? f[static_cast<size_t>(i)] : "");
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
  fuzz::SaveMemory(db, file);

  std::string notice;
  auto games = GamesDatabase::OpenMovingDamagedAside(file, notice);
  for (const auto& a : games->Achievements()) (void)games->FindAchievement(a.Id);
  (void)games->HasHistory();
  for (const char* board : {"Extreme", ""}) {
    (void)games->TopScores(board, 10);
    (void)games->BestScore(board);
    (void)games->ScoreCount(board);
  }
  (void)games->FindSlot("Save");
  games->ReportProgress("a", 100, "2026-01-01T00:00:00Z");
  games->AddScore("Extreme", 5, "2026-01-01T00:00:00Z");
  return 0;
}
