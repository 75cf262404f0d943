// --replay and --record as a tool or a bug report uses them: exit codes, messages, and a recorded
// run that plays the same game again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RunGame.h"

namespace fs = std::filesystem;

namespace {

// Runs the executable with input files made on the spot and checks its exit code, its messages and
// the trace it leaves. Each test writes lines of JSON to a fresh folder, passes the file with
// --replay and reads the results back as text. A run that reaches its end returns 0, an input file
// refused at the start gives 2, and a press that fails during the run gives 3.
std::string ReadAll(const fs::path& file) {
  // A file that cannot be opened reads as an empty string, so a comparison of two files needs
  // another check that they hold something.
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The stream is a temporary and closes at the end of the statement, so the text is in the file
// before the game is started.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// A battle's player: holds the car on the left, swerves, lets go and steers with the keys; the
// pause key at the end pauses (the time scale drops to 0).
const char* kBattleInput = R"({"t":0.5,"pointer":"down","x":150,"y":500}
{"t":6,"pointer":"move","x":900,"y":500}
{"t":10,"pointer":"up"}
{"t":10.5,"steer":[-1,0]}
{"t":12,"steer":[0.6,0.8]}
{"t":14,"steer":[0,0]}
{"t":15.5,"key":"pause","down":true}
{"t":15.6,"key":"pause","down":false}
)";

}  // namespace

TEST(ReplayRunTest, APressOnAPathThatIsNotThereEndsTheRunWithCodeThree) {
  fs::path dir = FreshDir("replay-missing");
  Write(dir / "in.jsonl", R"({"t":3,"press":"Canvas/TopBar/PauseButton"}
{"t":3.5,"press":"Canvas/TopBar/NoSuchButton"}
)");
  RunResult r = RunGame("--headless --battle 0:1 --seconds 5 --ads off --data-dir " +
                        (dir / "data").string() + " --trace " + (dir / "trace.jsonl").string() +
                        " --replay " + (dir / "in.jsonl").string());
  // The run ends at the failed press at 3.5 s, not after the 5 s it was given. The message counts
  // lines from 1, and the trace up to that point is still written.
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
  // The whole text is compared, so the usage lines that follow a bad flag must not appear here.
  EXPECT_EQ(r.Err, "roadgunner: " + (dir / "in.jsonl").string() +
                       ": line 2: \"pointer\" needs \"down\", \"move\" or \"up\"\n");
  // The first line of the input is valid, yet not even the data folder was made: the whole file is
  // read before the run begins.
  EXPECT_FALSE(fs::exists(dir / "data"));

  r = RunGame("--headless --frames 10 --replay " + (dir / "none.jsonl").string());
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err, "roadgunner: " + (dir / "none.jsonl").string() + ": cannot be read\n");

  // The added "." spells the same file in another way, so comparing the two paths as text would
  // not notice the clash.
  r = RunGame("--headless --replay " + (dir / "in.jsonl").string() + " --record " +
              (dir / "." / "in.jsonl").string());
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err.rfind("roadgunner: --record would overwrite the --replay file\n", 0), 0u);
  // Two lines of 24 characters, each with its line break, as they were written above.
  EXPECT_EQ(ReadAll(dir / "in.jsonl").size(), 50u) << "the input file is kept";
}

TEST(ReplayRunTest, ARecordedRunReplaysToTheSameTraceAndEndsWhereItEnded) {
  fs::path dir = FreshDir("replay-record");
  Write(dir / "hand.jsonl", kBattleInput);
  // Each run has a data folder of its own, so no profile carries over from one to the next; the
  // seed is the same for all three.
  auto run = [&](const std::string& name, const std::string& flags) {
    RunResult r =
        RunGame("--headless --battle 0:1 --seed 5 --ads off --data-dir " + (dir / name).string() +
                " --trace " + (dir / (name + ".trace")).string() + " " + flags);
    EXPECT_EQ(r.Code, 0) << name << ": " << r.Err;
    return ReadAll(dir / (name + ".trace"));
  };
  // Replays the hand-written input and records it in the same run.
  std::string played = run("played", "--seconds 16 --replay " + (dir / "hand.jsonl").string() +
                                         " --record " + (dir / "rec.jsonl").string());
  // The same battle without input. It shows that the input matters, and that the two equal traces
  // are not just two empty ones.
  std::string idle = run("idle", "--seconds 16");
  // No --seconds: the replay ends with the recorded frames.
  std::string again = run("again", "--replay " + (dir / "rec.jsonl").string());
  EXPECT_EQ(again, played);
  EXPECT_NE(played, idle) << "the input changed the battle";
  EXPECT_NE(played.find(R"("t":15.5,"event":"time_scale","value":0.0)"), std::string::npos)
      << "the pause key paused";
  // The steering is recorded as the float the game held, with the digits of a double, so 0.6
  // appears as 0.6000000238418579.
  EXPECT_NE(ReadAll(dir / "rec.jsonl").find(R"("steer":[0.6000000238418579,0.800000011920929]})"),
            std::string::npos);
}

TEST(ReplayRunTest, PressesByPathStartEasyOneFromAFreshProfile) {
  fs::path dir = FreshDir("replay-easy-one");
  // The waits leave the garage time to load before the first press and the level page time to open
  // before the second.
  Write(dir / "in.jsonl", R"({"t":3,"press":"Canvas/Pages/ArmoryPage/PlayButton"}
{"t":3.5,"press":"Canvas/Pages/LevelSelectPage/Levels/Level1/Button"}
)");
  RunResult r =
      RunGame("--headless --seconds 7 --data-dir " + (dir / "data").string() + " --trace " +
              (dir / "trace.jsonl").string() + " --replay " + (dir / "in.jsonl").string());
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::string trace = ReadAll(dir / "trace.jsonl");
  size_t start = trace.find(R"("event":"level_start","mode":0,"level":1,"special":0)");
  ASSERT_NE(start, std::string::npos) << trace;
  // The search begins at the level start, so a scene event before it would not count. This is why
  // that event has to be found first.
  EXPECT_NE(trace.find(R"("event":"scene","index":2)", start), std::string::npos)
      << "the battle opens after the level start";
}
