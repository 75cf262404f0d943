// The games service's rows as another tool may leave them. Each input line is one row:
// table letter (a, s or g) TAB then the columns, TAB-separated, each led by its storage class
// (i, r, t, b or n). The service opens whatever it finds and answers every question.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GamesDatabase.h"

namespace fs = std::filesystem;

namespace {

// Starts with one empty field, so the result is never empty and f[0] can be read even for a blank
// line. Adjacent separators give an empty field between them.
std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == by)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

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
  // The process id keeps fuzzers running side by side out of each other's folder. The path is made
  // once, but the folder is emptied for each input so that no row carries over.
  static const fs::path dir =
      fs::temp_directory_path() / ("roadgunner-fuzz-games-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "games.db";
  GamesDatabase::Open(file);  // the service's own tables

  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // Lets in rows that the tables' CHECK constraints would turn away.
  sqlite3_exec(db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(in, line);) {
    auto f = Split(line, '\t');
    const char* sql = nullptr;
    if (f[0] == "a") sql = "INSERT OR REPLACE INTO achievements VALUES (?1, ?2, ?3)";
    if (f[0] == "s") sql = "INSERT INTO scores VALUES (?1, ?2, ?3)";
    if (f[0] == "g") sql = "INSERT OR REPLACE INTO slots VALUES (?1, ?2, ?3, ?4, ?5)";
    sqlite3_stmt* st = nullptr;
    // A line with an unknown table letter is skipped, as is one whose statement does not prepare.
    if (!sql || sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
    // Columns the line lacks are bound as null and surplus ones are ignored: a line of "a" and one
    // column leaves ?2 and ?3 null.
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
      Bind(st, i, static_cast<size_t>(i) < f.size() ? f[static_cast<size_t>(i)] : "");
    // The result is not looked at: a row SQLite still refuses is simply left out.
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);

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
  // Writing comes last, so it meets whatever the input's rows left in the file.
  games->ReportProgress("a", 100, "2026-01-01T00:00:00Z");
  games->AddScore("Extreme", 5, "2026-01-01T00:00:00Z");
  return 0;
}
