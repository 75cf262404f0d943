// games.db as another tool may leave it: a schema the game cannot write as it is is moved aside
// and the rows it holds go into the new file; what the game then writes reads back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GamesDatabase.h"

namespace fs = std::filesystem;

namespace {

// Wipes what an earlier run or an earlier case left under the same name. The first test asks for
// "foreign" again for each schema, so without the removal the files moved aside would add up and
// the count of one would fail.
fs::path FreshDir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / ("games-db-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Works over a connection of its own, so the schema changes behind the game's back. sqlite3_exec
// takes several statements split by semicolons and stops at the first that fails. The check is an
// EXPECT, so the connection is closed even after a failure.
void RunSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

// A store as the game leaves it.
void Played(const fs::path& file) {
  // Leaves one row in each of three tables, an achievement, a score and a slot, which is where the
  // "3 rows" in the notice come from. The handle closes on return, before other SQL touches the
  // file.
  auto games = GamesDatabase::Open(file);
  games->ReportProgress("ach0", 100, "2026-01-01T00:00:00Z");
  games->AddScore("Extreme", 5, "2026-01-01T00:00:00Z");
  // The zero byte in the middle would show a blob cut short as if it were a C string.
  games->PutSlot({"Save", {9, 0, 7}, "Level 1", 1000, "2026-01-01T00:00:00Z"});
}

int Aside(const fs::path& dir) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    n += e.path().filename().string().rfind("games.db.corrupt-", 0) == 0 &&
         e.path().string().find("-wal") == std::string::npos &&
         e.path().string().find("-shm") == std::string::npos;
  return n;
}

// What the game writes next, and whether it reads back.
void PlaysOn(GamesDatabase& games) {
  // These writes are picked to hit the foreign schemas: "ach1" is the id one CHECK refuses, a
  // second "Extreme" score breaks a unique board, and "save" beside "Save" collides where case is
  // ignored.
  EXPECT_TRUE(games.ReportProgress("ach1", 100, "2026-01-02T00:00:00Z"));
  games.AddScore("Extreme", 80, "2026-01-02T00:00:00Z");
  games.PutSlot({"save", {1}, "Level 2", 2000, "2026-01-02T00:00:00Z"});
  EXPECT_EQ(games.BestScore("Extreme"), 80);
  ASSERT_TRUE(games.FindSlot("save"));
  ASSERT_TRUE(games.FindSlot("Save")) << "a slot of another case is another slot";
  EXPECT_EQ(games.FindSlot("Save")->Data, (std::vector<uint8_t>{9, 0, 7}));
}

}  // namespace

TEST(GamesDatabaseTest, AForeignSchemaIsMovedAsideWithItsRowsAndTheGameWritesOn) {
  // Editing sqlite_master directly skips what ALTER or CREATE would do: the rows are not checked
  // against the new text and no index is built for a new UNIQUE. Each use appends the quoted table
  // text and a WHERE clause.
  const std::string rewrite = "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = ";
  struct Case {
    const char* Name;
    std::string Sql;
    const char* Why;
  };
  // The generated column fails for one value alone: a score of 1 gives -9223372036854775808, whose
  // abs overflows, while 5 and 80 leave the integer range in the subtraction and become floating
  // point. The scores written here would not reveal it.
  const std::vector<Case> cases = {
      {"a newer version", "PRAGMA user_version=2", "schema version 2"},
      {"a check the game's writes fail",
       "ALTER TABLE achievements RENAME TO old; CREATE TABLE achievements(id TEXT PRIMARY KEY, "
       "progress INTEGER NOT NULL, unlocked_at TEXT CHECK(id <> 'ach1')); INSERT INTO "
       "achievements SELECT * FROM old; DROP TABLE old",
       "table achievements"},
      // The rows already there break the new constraint.
      {"a check its own rows fail",
       rewrite +
           "'CREATE TABLE scores(leaderboard TEXT NOT NULL, score INTEGER NOT NULL CHECK(score > "
           "10), reported_at TEXT NOT NULL)' WHERE name = 'scores'",
       "integrity check"},
      {"a unique score a board",
       "CREATE TABLE s2(leaderboard TEXT NOT NULL UNIQUE, score INTEGER NOT NULL, reported_at "
       "TEXT NOT NULL); INSERT INTO s2 SELECT * FROM scores; DROP TABLE scores; ALTER TABLE s2 "
       "RENAME TO scores",
       "table scores"},
      {"slot names of any case one slot",
       "CREATE TABLE s2(name TEXT PRIMARY KEY COLLATE NOCASE, data BLOB NOT NULL, description "
       "TEXT NOT NULL, played_time_ms INTEGER, modified_at TEXT NOT NULL); INSERT INTO s2 SELECT "
       "* FROM slots; DROP TABLE slots; ALTER TABLE s2 RENAME TO slots",
       "table slots"},
      {"a generated column that fails",
       "ALTER TABLE scores ADD COLUMN x INTEGER AS (abs(-9223372036854775807 - score))",
       "table scores"},
      {"a column its rows lack", "ALTER TABLE slots ADD COLUMN owner TEXT", "table slots"},
      {"a unique index", "CREATE UNIQUE INDEX one ON scores(leaderboard)", "index 'one'"},
      {"a trigger that refuses",
       "CREATE TRIGGER no AFTER INSERT ON scores BEGIN SELECT RAISE(ABORT, 'no'); END",
       "trigger 'no'"},
      {"a view", "CREATE VIEW best AS SELECT max(score) FROM scores", "view 'best'"},
      {"a table of its own", "CREATE TABLE notes(text)", "table 'notes'"},
      // Only a new connection sees it: the unique constraint has no index behind it.
      {"a schema without its index",
       rewrite + "'CREATE TABLE scores(leaderboard TEXT NOT NULL UNIQUE, score INTEGER NOT NULL, "
                 "reported_at TEXT NOT NULL)' WHERE name = 'scores'",
       "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path dir = FreshDir("foreign");
    const fs::path file = dir / "games.db";
    Played(file);
    RunSql(file, c.Sql);
    std::string notice;
    auto games = GamesDatabase::OpenMovingDamagedAside(file, notice);
    EXPECT_EQ(Aside(dir), 1);
    EXPECT_NE(notice.find(c.Why), std::string::npos) << notice;
    EXPECT_NE(notice.find("games.db.corrupt-"), std::string::npos) << notice;
    // All three rows are carried over in each case, even where the old schema is reported as
    // malformed.
    EXPECT_NE(notice.find("3 rows it could read"), std::string::npos) << notice;
    const auto done = games->FindAchievement("ach0");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Progress, 100);
    EXPECT_EQ(done->UnlockedAt, "2026-01-01T00:00:00Z");
    EXPECT_EQ(games->BestScore("Extreme"), 5);
    PlaysOn(*games);
    // Closes the first connection, so that the second opening reads the new file from disk. The
    // notice is cleared too, or the first one would still be there to fail the comparison.
    games.reset();
    notice.clear();
    auto again = GamesDatabase::OpenMovingDamagedAside(file, notice);
    EXPECT_EQ(notice, "");
    // The 5 carried over and the 80 written by PlaysOn, both still there after the reopening.
    EXPECT_EQ(again->ScoreCount("Extreme"), 2);
  }
}

TEST(GamesDatabaseTest, WhatTheGameCanWriteStaysAndANonDatabaseStartsEmpty) {
  {
    SCOPED_TRACE("statistics and a score of text");
    const fs::path dir = FreshDir("kept");
    Played(dir / "games.db");
    // A score no number would sort above every real one.
    RunSql(dir / "games.db",
           "ANALYZE; INSERT INTO scores VALUES ('Extreme', 'lots', '2026-01-01T00:00:00Z')");
    std::string notice;
    auto games = GamesDatabase::OpenMovingDamagedAside(dir / "games.db", notice);
    // ANALYZE adds SQLite's own statistics table, and a text value breaks no constraint of the
    // scores table, so neither is a reason to move the file.
    EXPECT_EQ(notice, "");
    EXPECT_EQ(Aside(dir), 0);
    // SQLite sorts text after numbers, so a plain maximum would give 'lots'. The best score, the
    // count and the top list all have to pass that row over.
    EXPECT_EQ(games->BestScore("Extreme"), 5);
    EXPECT_EQ(games->ScoreCount("Extreme"), 1);
    ASSERT_EQ(games->TopScores("Extreme", 10).size(), 1u);
    PlaysOn(*games);
  }
  {
    SCOPED_TRACE("not a database");
    const fs::path dir = FreshDir("garbage");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the store is opened.
    std::ofstream(dir / "games.db") << "someone's notes";
    std::string notice;
    auto games = GamesDatabase::OpenMovingDamagedAside(dir / "games.db", notice);
    EXPECT_EQ(Aside(dir), 1);
    // There are no rows to carry over, so the notice has other words than the one that counts
    // rows.
    EXPECT_NE(notice.find("started an empty one"), std::string::npos) << notice;
    EXPECT_FALSE(games->HasHistory());
  }
}
