// The executable as a player or a tool meets it: flags, exit codes, files and trace.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandLine.h"
#include "RunGame.h"

namespace fs = std::filesystem;

namespace {

int CountRows(const fs::path& db) {
  sqlite3* h = nullptr;
  int n = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM profile", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return n;
}

}  // namespace

TEST(RunTest, BadFlagsGiveAOneLineMessageUsageAndExitCodeTwo) {
  for (const char* flags : {"--bogus", "--frames", "--frames -3", "--seed x", "--fps 0",
                            "--window 10by20", "--seconds nan", "--screenshot a.png"}) {
    RunResult r = RunGame(flags);
    EXPECT_EQ(r.Code, 2) << flags;
    EXPECT_EQ(r.Err.rfind("roadgunner: ", 0), 0u) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("\nusage: roadgunner"), std::string::npos) << flags;
  }
}

TEST(RunTest, AHeadlessRunWritesTheFirstRunProfileAndItsTrace) {
  fs::path dir = FreshDir("headless-run");
  RunResult r = RunGame("--headless --seconds 5 --data-dir " + dir.string() + " --trace " +
                        (dir / "trace.jsonl").string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The first run's 49 defaults and the games service's play-time counter.
  EXPECT_EQ(CountRows(dir / "profile.db"), 50);
  std::ifstream trace(dir / "trace.jsonl");
  std::vector<int> scenes;
  int profileWrites = 0;
  for (std::string line; std::getline(trace, line);) {
    auto e = nlohmann::json::parse(line);
    ASSERT_TRUE(e.contains("frame") && e.contains("t") && e.contains("event")) << line;
    if (e["event"] == "scene") scenes.push_back(e["index"]);
    if (e["event"] == "profile") ++profileWrites;
    if (e["event"] == "profile" && e["key"] == "Energy") {
      EXPECT_EQ(e["type"], "int");
      EXPECT_EQ(e["value"], 3);
    }
  }
  EXPECT_EQ(scenes, (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(profileWrites, 50);

  // A second run finds everything present and writes nothing.
  fs::remove(dir / "trace.jsonl");
  ASSERT_EQ(RunGame("--headless --frames 3 --data-dir " + dir.string() + " --trace " +
                    (dir / "trace.jsonl").string())
                .Code,
            0);
  std::ifstream again(dir / "trace.jsonl");
  std::string all((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(all.find("\"profile\""), std::string::npos);
}

TEST(RunTest, ADamagedProfileIsMovedAsideAndTheGameStarts) {
  fs::path dir = FreshDir("damaged-run");
  { std::ofstream(dir / "profile.db") << "this is not a database, but it is someone's data"; }
  RunResult r = RunGame("--headless --frames 2 --data-dir " + dir.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("profile.db.corrupt-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  EXPECT_NE(r.Err.find("profile.db.corrupt-"), std::string::npos) << r.Err;
  std::ifstream log(dir / "roadgunner.log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("profile.db.corrupt-"), std::string::npos);
  EXPECT_EQ(CountRows(dir / "profile.db"), 50);
}

TEST(RunTest, SameSeedSameTrace) {
  fs::path dir = FreshDir("replay");
  for (const char* name : {"a", "b"}) {
    fs::remove_all(dir / name);
    ASSERT_EQ(
        RunGame(std::string("--headless --seconds 3 --seed 9 --data-dir ") + (dir / name).string() +
                " --trace " + (dir / (std::string(name) + ".jsonl")).string())
            .Code,
        0);
  }
  auto read = [&](const char* f) {
    std::ifstream in(dir / f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  EXPECT_EQ(read("a.jsonl"), read("b.jsonl"));
  EXPECT_FALSE(read("a.jsonl").empty());
}
