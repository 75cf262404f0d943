// --battle MODE:LEVEL: straight from the preloader into a battle, through the loading screen.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "RunGame.h"

namespace fs = std::filesystem;

namespace {

// Reads one profile value through its own read-only connection, so a missing database is not
// created. A failed open, a failed prepare and an absent key all give an empty optional, which
// never equals a number in the checks below.
std::optional<int> ProfileInt(const fs::path& db, const std::string& key) {
  sqlite3* h = nullptr;
  std::optional<int> value;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT value FROM profile WHERE key = ?", -1, &st, nullptr) ==
        SQLITE_OK) {
      // Parameters count from 1, and -1 has SQLite measure the key up to its terminator.
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int(st, 0);
    }
    // Must come before the close, which refuses with SQLITE_BUSY while a statement is open. After
    // a failed prepare the pointer is null and this does nothing.
    sqlite3_finalize(st);
  }
  // Outside the if, since a failed open can still hand out a handle that has to be released.
  sqlite3_close(h);
  return value;
}

}  // namespace

TEST(BattleFlagTest, ParsesModeAndLevel) {
  struct Case {
    const char* Value;
    bool Ok;
    int Mode;
    int Level;
  };
  // The edges sit in pairs: 2:10 passes and 1:11 fails, 3:1 passes and 3:2 fails. The last two
  // rows show that text after a valid pair spoils it.
  const Case cases[] = {
      {"0:1", true, 0, 1},   {"2:10", true, 2, 10}, {"1:4", true, 1, 4},    {"3:1", true, 3, 1},
      {"3:2", false, 0, 0},  {"0:0", false, 0, 0},  {"1:11", false, 0, 0},  {"4:1", false, 0, 0},
      {"-1:1", false, 0, 0}, {"1", false, 0, 0},    {"1:", false, 0, 0},    {":4", false, 0, 0},
      {"a:b", false, 0, 0},  {"1:4x", false, 0, 0}, {"1:4:2", false, 0, 0},
  };
  for (const Case& c : cases) {
    CommandLine options;
    auto error = CommandLine::Parse({"--battle", c.Value}, options);
    EXPECT_EQ(!error, c.Ok) << c.Value;
    if (c.Ok) {
      ASSERT_TRUE(options.Battle) << c.Value;
      EXPECT_EQ(*options.Battle, std::make_pair(c.Mode, c.Level)) << c.Value;
    } else if (error) {
      EXPECT_EQ(*error,
                std::string("--battle needs MODE:LEVEL, modes 0 to 2 with levels 1 to 10 or 3:1, "
                            "got \"") +
                    c.Value + "\"");
    }
  }
  CommandLine plain;
  ASSERT_FALSE(CommandLine::Parse({"--headless"}, plain));
  EXPECT_FALSE(plain.Battle);
  EXPECT_NE(CommandLine::Usage().find("--battle MODE:LEVEL"), std::string::npos);
}

TEST(BattleFlagTest, ABadValueExitsWithCodeTwo) {
  for (const char* flags : {"--battle", "--battle 3:2", "--battle 0:11"}) {
    RunResult r = RunGame(std::string("--headless --frames 1 ") + flags);
    EXPECT_EQ(r.Code, 2) << flags;
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(r.Err.rfind("roadgunner: ", 0), 0u) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("\nusage: roadgunner"), std::string::npos) << flags;
  }
}

TEST(BattleFlagTest, TheGameStartsInTheChosenBattle) {
  fs::path dir = FreshDir("battle-flag-run");
  // The six seconds have to reach the battle's first wave but not a second one, since exactly one
  // wave event is expected below.
  RunResult r = RunGame("--headless --seconds 6 --battle 1:4 --data-dir " + dir.string() +
                        " --trace " + (dir / "trace.jsonl").string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::ifstream trace(dir / "trace.jsonl");
  std::vector<int> scenes;
  std::vector<nlohmann::json> waves;
  for (std::string line; std::getline(trace, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == "scene") scenes.push_back(e["index"]);
    if (e["event"] == "wave") waves.push_back(e);
  }
  EXPECT_EQ(scenes, (std::vector<int>{0, 3, 2})) << "the loading screen leads to the battle";
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(waves[0]["number"], 4);
  EXPECT_EQ(waves[0]["bikes"], 100);
  // The two halves of 1:4 end up in the profile under separate keys.
  EXPECT_EQ(ProfileInt(dir / "profile.db", "GameMode"), 1);
  EXPECT_EQ(ProfileInt(dir / "profile.db", "CurentLevel"), 4);
  EXPECT_EQ(ProfileInt(dir / "profile.db", "Energy"), 3) << "the first-run profile is written too";
}
