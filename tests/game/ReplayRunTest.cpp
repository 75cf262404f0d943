// --replay and --record as a tool or a bug report uses them: exit codes, messages, and a recorded
// run that plays the same game again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunGame.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A battle's player: holds the car on the left, then swerves; the back key at the end opens the
// exit question (the time scale drops to 0).
const char* kBattleInput = R"({"t":0.5,"pointer":"down","x":150,"y":500}
{"t":6,"pointer":"move","x":900,"y":500}
{"t":9,"pointer":"move","x":300,"y":800}
{"t":12,"pointer":"move","x":800,"y":400}
{"t":15,"pointer":"up"}
{"t":15.5,"key":"back","down":true}
{"t":15.6,"key":"back","down":false}
)";

}  // namespace

TEST(ReplayRunTest, APressOnAPathThatIsNotThereEndsTheRunWithCodeThree) {
  fs::path dir = FreshDir("replay-missing");
  Write(dir / "in.jsonl", R"({"t":3,"press":"Canvas/TopBar/PauseButton"}
{"t":3.5,"press":"Canvas/TopBar/NoSuchButton"}
)");
  RunResult r = RunGame("--headless --battle 0:1 --seconds 5 --data-dir " +
                        (dir / "data").string() + " --trace " + (dir / "trace.jsonl").string() +
                        " --replay " + (dir / "in.jsonl").string());
  EXPECT_EQ(r.Code, 3) << r.Err;
  EXPECT_NE(r.Err.find((dir / "in.jsonl").string() +
                       ": line 2: press at 3.5 s: no object \"Canvas/TopBar/NoSuchButton\" in "
                       "the loaded scenes"),
            std::string::npos)
      << r.Err;
  // The press before it went through the battle's pause button.
  EXPECT_NE(ReadAll(dir / "trace.jsonl").find(R"("event":"time_scale","value":0.0)"),
            std::string::npos);
}

TEST(ReplayRunTest, ABadLineStopsTheRunBeforeItTouchesAnything) {
  fs::path dir = FreshDir("replay-bad");
  Write(dir / "in.jsonl", "{\"t\":0.5,\"pointer\":\"up\"}\n{\"t\":1,\"pointer\":\"left\"}\n");
  RunResult r = RunGame("--headless --frames 10 --data-dir " + (dir / "data").string() +
                        " --replay " + (dir / "in.jsonl").string());
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err, "roadgunner: " + (dir / "in.jsonl").string() +
                       ": line 2: \"pointer\" needs \"down\", \"move\" or \"up\"\n");
  EXPECT_FALSE(fs::exists(dir / "data"));

  r = RunGame("--headless --frames 10 --replay " + (dir / "none.jsonl").string());
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err, "roadgunner: " + (dir / "none.jsonl").string() + ": cannot be read\n");

  r = RunGame("--headless --replay " + (dir / "in.jsonl").string() + " --record " +
              (dir / "." / "in.jsonl").string());
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err.rfind("roadgunner: --record would overwrite the --replay file\n", 0), 0u);
  EXPECT_EQ(ReadAll(dir / "in.jsonl").size(), 50u) << "the input file is kept";
}

TEST(ReplayRunTest, ARecordedRunReplaysToTheSameTraceAndEndsWhereItEnded) {
  fs::path dir = FreshDir("replay-record");
  Write(dir / "hand.jsonl", kBattleInput);
  auto run = [&](const std::string& name, const std::string& flags) {
    RunResult r = RunGame("--headless --battle 0:1 --seed 5 --data-dir " + (dir / name).string() +
                          " --trace " + (dir / (name + ".trace")).string() + " " + flags);
    EXPECT_EQ(r.Code, 0) << name << ": " << r.Err;
    return ReadAll(dir / (name + ".trace"));
  };
  std::string played = run("played", "--seconds 16 --replay " + (dir / "hand.jsonl").string() +
                                         " --record " + (dir / "rec.jsonl").string());
  std::string idle = run("idle", "--seconds 16");
  // No --seconds: the replay ends with the recorded frames.
  std::string again = run("again", "--replay " + (dir / "rec.jsonl").string());
  EXPECT_EQ(again, played);
  EXPECT_NE(played, idle) << "the input changed the battle";
  EXPECT_NE(played.find(R"("t":15.5,"event":"time_scale","value":0.0)"), std::string::npos)
      << "the back key opened the exit question";
}
