// games.db as other tools may leave its schema: the input is SQL run on a store the game wrote
// (new tables, indexes and triggers, changed columns, a rewritten schema table, another schema
// version). The service opens whatever it finds, moving aside what it cannot use with the rows it
// can read; the game's next writes then succeed, and a second start finds nothing to say and
// reads them back.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FuzzDatabase.h"
#include "GamesDatabase.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> kSaved = {1, 2, 3, 0, 4};

void Play(GamesDatabase& games) {
  games.ReportProgress("ach1", 100, "2026-01-02T00:00:00Z");
  games.ReportProgress("ach2", 40, "2026-01-02T00:00:00Z");
  games.AddScore("Extreme", 77, "2026-01-02T00:00:00Z");
  games.AddScore("Extreme", 77, "2026-01-02T00:00:01Z");
  games.PutSlot({"Save", kSaved, "Level 3", 5000, "2026-01-02T00:00:02Z"});
}

bool Played(GamesDatabase& games) {
  const auto done = games.FindAchievement("ach1");
  const auto part = games.FindAchievement("ach2");
  const auto slot = games.FindSlot("Save");
  return done && done->Progress == 100 && done->UnlockedAt && part && part->Progress >= 40 &&
         games.ScoreCount("Extreme") >= 2 && games.BestScore("Extreme") >= 77 &&
         games.TopScores("Extreme", 10).size() >= 2 && slot && slot->Data == kSaved &&
         slot->PlayedTimeMs == 5000 && slot->Description == "Level 3" && games.HasHistory();
}

// What the damaged file still holds of the played store, read as the game reads it: whether the
// first achievement and the old slot are there, and how many scores. None when the file is
// damaged beyond its schema.
struct Held {
  bool Achievement = false, Slot = false;
  int64_t Scores = 0;
};
std::optional<Held> Holds(sqlite3* db) {
  bool ok = true;
  sqlite3_exec(
      db, "PRAGMA quick_check",
      [](void* flag, int, char** text, char**) {
        const std::string line = text[0] ? text[0] : "";
        if (line != "ok" && line.rfind("CHECK constraint failed in ", 0) != 0 &&
            line.rfind("NULL value in ", 0) != 0)
          *static_cast<bool*>(flag) = false;
        return 0;
      },
      &ok, nullptr);
  if (!ok) return std::nullopt;
  Held held;
  const auto count = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    int64_t n = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
  };
  // Rows with what the service needs of them.
  held.Achievement =
      count("SELECT count(*) FROM achievements WHERE id = 'ach0' AND progress IS NOT NULL") > 0;
  held.Slot = count(
                  "SELECT count(*) FROM slots WHERE name = 'Old' AND data IS NOT NULL AND "
                  "description IS NOT NULL AND modified_at IS NOT NULL") > 0;
  held.Scores = count(
      "SELECT count(*) FROM scores WHERE leaderboard = 'Extreme' AND typeof(score) IN "
      "('integer', 'real') AND reported_at IS NOT NULL");
  return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FewerAllocations();
  // A store as the game leaves it, made once.
  static sqlite3* const played = [] {
    const fs::path made = fuzz::FreshFolder("roadgunner-fuzz-games-schema") / "played.db";
    {
      auto games = GamesDatabase::Open(made);
      games->ReportProgress("ach0", 100, "2026-01-01T00:00:00Z");
      games->AddScore("Extreme", 5, "2026-01-01T00:00:00Z");
      games->PutSlot({"Old", {9}, "Level 1", 1000, "2026-01-01T00:00:00Z"});
    }
    return fuzz::LoadMemory(made);
  }();
  const fs::path file = fuzz::FreshFolder("roadgunner-fuzz-games-schema") / "games.db";
  sqlite3* db = fuzz::OpenMemory();
  sqlite3_backup* copy = sqlite3_backup_init(db, "main", played, "main");
  sqlite3_backup_step(copy, -1);
  sqlite3_backup_finish(copy);
  fuzz::DamageSchema(db, std::string(reinterpret_cast<const char*>(data), size));
  fuzz::SaveMemory(db, file);
  // Read again from the file: the damage may leave a schema that only a new connection sees.
  sqlite3* written = fuzz::LoadMemory(file);
  const std::optional<Held> held = Holds(written);
  sqlite3_close(written);

  {
    std::string notice;
    auto games = GamesDatabase::OpenMovingDamagedAside(file, notice);
    // Moved aside or not, what could be read is still there.
    if (held &&
        ((held->Achievement && !games->FindAchievement("ach0")) ||
         (held->Slot && !games->FindSlot("Old")) || games->ScoreCount("Extreme") < held->Scores))
      __builtin_trap();
    Play(*games);
    if (!Played(*games)) __builtin_trap();
  }
  std::string notice;
  auto again = GamesDatabase::OpenMovingDamagedAside(file, notice);
  if (!notice.empty() || !Played(*again)) __builtin_trap();
  return 0;
}
