// The garage as a player meets it from outside: a fresh profile, a replayed finger, the trace.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "RunGame.h"

namespace fs = std::filesystem;

TEST(GarageRunTest, AReplayedFingerStartsEasyOneFromAFreshProfile) {
  fs::path dir = FreshDir("garage-run");
  {
    // The inner block closes the stream, so the whole replay is on disk before the game is started
    // on it.
    std::ofstream replay(dir / "start.jsonl");
    // Level 2 is pressed half a second before level 1. Had that press worked, the trace would show
    // another level or a second start.
    replay << R"({"t": 3.0, "press": "Canvas/Pages/ArmoryPage/PlayButton"})"
           << "\n"
           << R"({"t": 3.5, "press": "Canvas/Pages/LevelSelectPage/Levels/Level2/Button"})"
           << "\n"
           << R"({"t": 4.0, "press": "Canvas/Pages/LevelSelectPage/Levels/Level1/Button"})"
           << "\n";
  }
  RunResult r =
      RunGame("--headless --seconds 9 --data-dir " + (dir / "data").string() + " --replay " +
              (dir / "start.jsonl").string() + " --trace " + (dir / "trace.jsonl").string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The trace is read only after the run has ended with code 0, one JSON object per line. Events
  // of other kinds are skipped.
  std::ifstream trace(dir / "trace.jsonl");
  std::vector<int> scenes;
  std::vector<nlohmann::json> starts;
  for (std::string line; std::getline(trace, line);) {
    auto e = nlohmann::json::parse(line);
    if (e["event"] == "scene") scenes.push_back(e["index"]);
    if (e["event"] == "level_start") starts.push_back(e);
  }
  // This has to be an ASSERT: the checks below index starts[0], which does not exist when no level
  // started.
  ASSERT_EQ(starts.size(), 1u) << "level 2 is covered: its press starts nothing";
  EXPECT_EQ(starts[0]["mode"], 0);
  EXPECT_EQ(starts[0]["level"], 1);
  EXPECT_EQ(starts[0]["currency"], 0);
  // The whole sequence is compared, so an extra, missing or reordered scene change fails. Scene 3
  // is expected twice, before scene 1 and before scene 2.
  EXPECT_EQ(scenes, (std::vector<int>{0, 3, 1, 3, 2}));
}

TEST(GarageRunTest, APressOnAWidgetThatIsNotThereEndsTheRunWithCodeThree) {
  fs::path dir = FreshDir("garage-run-missing");
  {
    std::ofstream replay(dir / "bad.jsonl");
    // The replay holds this one press, made with no earlier press to open the shop page.
    replay << R"({"t": 3.0, "press": "Canvas/Pages/ShopPage/Car1"})"
           << "\n";
  }
  RunResult r = RunGame("--headless --seconds 5 --data-dir " + (dir / "data").string() +
                        " --replay " + (dir / "bad.jsonl").string());
  EXPECT_EQ(r.Code, 3) << "the shop page is hidden while the armory shows";
  // The code alone does not tell which press failed, so the error output must repeat the path.
  EXPECT_NE(r.Err.find("Canvas/Pages/ShopPage/Car1"), std::string::npos) << r.Err;
}
