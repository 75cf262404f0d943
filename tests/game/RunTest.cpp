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

// Starts the executable with various flags and checks what it leaves behind: exit code, error
// text, profile database, trace and log. The tests work in folders of their own, because a profile
// kept from an earlier run changes what the next one writes. Some tests run the game twice on
// purpose, to compare two traces or to see how a second run treats the files of the first.
int CountRows(const fs::path& db) {
  sqlite3* h = nullptr;
  // Stays -1 when the file cannot be opened or has no such table, which matches no expected count.
  int n = -1;
  // Read-only, so a missing database is an error here and is not created by the check itself.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM profile", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    // The statement has to go before the connection, which would otherwise refuse to close. A
    // statement that was never prepared is null, and finalizing null does nothing.
    sqlite3_finalize(st);
  }
  // Also needed after a failed open, which can still hand out a handle.
  sqlite3_close(h);
  return n;
}

}  // namespace

TEST(RunTest, BadFlagsGiveAOneLineMessageUsageAndExitCodeTwo) {
  // "nan" has to be refused on purpose, since the usual number parsers accept it.
  for (const char* flags : {"--bogus", "--frames", "--frames -3", "--seed x", "--fps 0",
                            "--window 10by20", "--seconds nan", "--screenshot a.png"}) {
    RunResult r = RunGame(flags);
    EXPECT_EQ(r.Code, 2) << flags;
    // A reverse search that starts at position 0 can match nowhere else, so this tests how the
    // text begins.
    EXPECT_EQ(r.Err.rfind("roadgunner: ", 0), 0u) << flags << ": " << r.Err;
    EXPECT_NE(r.Err.find("\nusage: roadgunner"), std::string::npos) << flags;
  }
}

TEST(RunTest, AHeadlessRunWritesTheFirstRunProfileAndItsTrace) {
  fs::path dir = FreshDir("headless-run");
  RunResult r = RunGame("--headless --seconds 5 --data-dir " + dir.string() + " --trace " +
                        (dir / "trace.jsonl").string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The first run's 49 defaults, the games service's play-time counter, the garage's two
  // rate-prompt keys and the reward timer's two stamps.
  EXPECT_EQ(CountRows(dir / "profile.db"), 54);
  std::ifstream trace(dir / "trace.jsonl");
  std::vector<int> scenes;
  // Counts writes, not keys: 58 writes leave 54 rows, because the play-time counter goes on
  // writing to the same key.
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
  // The boot scene, the loading scene and then the garage.
  EXPECT_EQ(scenes, (std::vector<int>{0, 3, 1}));
  // The timer's stamps, and the play-time counter ticks each second.
  EXPECT_EQ(profileWrites, 52 + 2 + 4);

  // A second run finds everything present and writes nothing.
  fs::remove(dir / "trace.jsonl");
  // Three frames are far less than a second, so the play-time counter does not tick, which would
  // be a write.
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
  // Counts the files set aside. Exactly one is expected, and both the console and the log must
  // name it.
  int aside = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("profile.db.corrupt-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  EXPECT_NE(r.Err.find("profile.db.corrupt-"), std::string::npos) << r.Err;
  std::ifstream log(dir / "roadgunner.log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("profile.db.corrupt-"), std::string::npos);
  // Two fewer than after a full start: two frames do not reach the garage, which adds its own two
  // keys.
  EXPECT_EQ(CountRows(dir / "profile.db"), 52);
}

TEST(RunTest, AHeadlessRunWithStatsEndsWithItsFrameTimes) {
  fs::path dir = FreshDir("stats");
  RunResult r = RunGame("--headless --frames 120 --stats --data-dir " + dir.string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("stats: 120 frames in "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find(" fps "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("frame p50 "), std::string::npos) << r.Err;
  // Without the flag the same kind of run must print no such line.
  EXPECT_EQ(RunGame("--headless --frames 3 --data-dir " + dir.string()).Err.find("stats:"),
            std::string::npos);
}

TEST(RunTest, SameSeedSameTrace) {
  fs::path dir = FreshDir("replay");
  for (const char* name : {"a", "b"}) {
    // Both runs must start without a profile, since a run that finds its keys present writes none
    // of them and its trace would differ.
    fs::remove_all(dir / name);
    ASSERT_EQ(
        RunGame(std::string("--headless --seconds 3 --seed 9 --data-dir ") + (dir / name).string() +
                " --trace " + (dir / (std::string(name) + ".jsonl")).string())
            .Code,
        0);
  }
  // The device clock is the one thing two runs do not share: the stamps taken from it are left
  // out.
  auto read = [&](const char* f) {
    std::ifstream in(dir / f);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      auto e = nlohmann::json::parse(line);
      // The value is replaced but the event stays, so the frame and the order of these writes are
      // still compared.
      if (e["event"] == "profile" && e["type"] == "string" &&
          (e["key"] == "SavedTime" || e["key"] == "SavedTimeVIP"))
        e["value"] = "(now)";
      // The parsed object is written out with its keys sorted, so the order of fields within a
      // line does not count.
      out += e.dump() + "\n";
    }
    return out;
  };
  EXPECT_EQ(read("a.jsonl"), read("b.jsonl"));
  // Two empty traces would be equal as well.
  EXPECT_FALSE(read("a.jsonl").empty());
}

TEST(RunTest, TheLogHeadsEachRunWithItsDriversAndTheConsoleKeepsOnlyTheGamesSoundLine) {
  // Not "log-header": the log unit tests use that folder.
  fs::path dir = FreshDir("run-log-header");
  // The first of two runs that share one log. The second one below has a window and sound drivers.
  ASSERT_EQ(RunGame("--headless --frames 3 --data-dir " + dir.string()).Code, 0);
  // A sound library that finds no device would talk on the console; the game says it once.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  // The path names a file that does not exist, so the sound library finds no device. These
  // variables reach the game through its environment and stay set in the test process afterwards.
  setenv("ALSA_CONFIG_PATH", (dir / "no-such-alsa.conf").c_str(), 1);
  RunResult windowed = RunGame("--seconds 0.3 --data-dir " + dir.string());
  ASSERT_EQ(windowed.Code, 0) << windowed.Err;
  EXPECT_EQ(windowed.Err.find("ALSA lib"), std::string::npos) << windowed.Err;
  EXPECT_NE(windowed.Err.find("audio: "), std::string::npos) << windowed.Err;

  std::ifstream in(dir / "roadgunner.log");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Behind each stamp ("2026-05-01 14:03:07.512 "): two runs, each headed and closed.
  std::vector<std::string> texts;
  // The stamp is 10 characters of date, a space, 12 of time and a space, 24 in all. Shorter lines
  // are kept whole, so a blank line stays blank.
  for (const std::string& l : lines) texts.push_back(l.size() > 24 ? l.substr(24) : l);
  auto at = [&](const std::string& prefix, size_t from) {
    for (size_t i = from; i < texts.size(); ++i)
      if (texts[i].rfind(prefix, 0) == 0) return i;
    // One past the last index means that no line was found.
    return texts.size();
  };
  // The second search starts one line later, or it would find the first header again.
  const size_t first = at("==== roadgunner ", 0), second = at("==== roadgunner ", first + 1);
  ASSERT_LT(second, texts.size()) << in.rdbuf();
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(texts[first + 1], "data dir: " + dir.string());
  EXPECT_EQ(texts[first + 2], "video: none, audio: none (headless)");
  // The first run's closing line must stand before the second header.
  EXPECT_LT(at("run ended after ", first), second);
  EXPECT_EQ(lines[second - 1], "") << "a blank line parts the runs";
  EXPECT_EQ(texts[second + 1], "data dir: " + dir.string());
  EXPECT_EQ(texts[second + 2].rfind("video: offscreen", 0), 0u) << texts[second + 2];
  EXPECT_EQ(texts[second + 3].rfind("audio: ", 0), 0u) << texts[second + 3];
}
