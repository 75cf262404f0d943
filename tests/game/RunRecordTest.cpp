// A battle's run record: written for a scored Extreme battle, played again to the same score in
// another process with another data folder, and refused once anything in it changes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Engine.h"
#include "GameRunner.h"
#include "GameScripts.h"
#include "ProfileStore.h"
#include "Random.h"
#include "RectLayout.h"
#include "RunGame.h"
#include "RunRecord.h"
#include "SceneManager.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "WatchPause.h"
#include "WatchedRun.h"
#include "bot/Bot.h"
#include "profile/ProfileKeys.h"
#include "services/BattleShortcut.h"

namespace fs = std::filesystem;

namespace {

// Gets run records by playing a battle, by building one by hand and from a stored file, and checks
// that they survive encoding, replay to their score and are refused once altered. Files are
// written by WriteRecord or WriteBytes, then Verify or RunGame starts the game's executable on
// them and reads its exit code: 0 for the claimed score, 4 for a different one, 5 for another
// version, 2 for a file it cannot use. Parsing, the viewer's pause and a watched run are tested
// directly in this process.
struct Verified {
  int Code;
  std::string Out;
};

// `roadgunner --verify FILE FLAGS`, with what it prints.
Verified Verify(const fs::path& record, const std::string& flags = "") {
  // Named after the record, so a second check of the same record overwrites the first one's
  // output; the text is read before returning.
  const fs::path out = fs::path(::testing::TempDir()) / (record.filename().string() + ".out");
  // Only standard output is kept, where the score line goes. Tests that need the error messages
  // use RunGame instead.
  const std::string cmd = std::string(ROADGUNNER_EXE) + " --verify " + record.string() + " " +
                          flags + " >" + out.string() + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  // A process that did not exit normally gives -1, which no exit code can equal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string((std::istreambuf_iterator<char>(in)), {})};
}

// A file that cannot be opened gives an empty string and no error, so a missing file shows only
// when the caller decodes it.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteRecord(const fs::path& file, const RunRecord& record) {
  const std::vector<uint8_t> bytes = record.Encode();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // another process opens the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// For contents that no RunRecord could encode to, such as garbage or half a record.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A profile strong enough that the bot's Extreme battle scores.
void StrongProfile(const fs::path& dir, int power) {
  auto profile = ProfileStore::Open(dir / "profile.db", [](const std::string&) {});
  profile->SetInt("Power", power);
  profile->SetInt("Currency", 12345);
  // The game opens this profile from its file afterwards, so the values have to be on disk by
  // then.
  profile->Flush();
}

// The bot's Extreme battle, and the record it left.
fs::path PlayExtremeBattle(const fs::path& dir) {
  StrongProfile(dir / "data", 100);
  // The seed is fixed, so the bot plays the same battle each time and the score does not depend on
  // luck.
  RunResult r = RunGame("--headless --autoplay --battle 3:1 --battles 1 --seed 1 --data-dir " +
                        (dir / "data").string());
  EXPECT_EQ(r.Code, 0) << r.Err;
  std::vector<fs::path> records;
  // directory_iterator throws if the folder does not exist, so a game that made no runs folder
  // fails the test here.
  for (const auto& e : fs::directory_iterator(dir / "data" / "runs"))
    if (e.path().extension() == ".rgrun") records.push_back(e.path());
  // An ASSERT cannot be used in a function that returns a value, so a wrong count is only noted
  // here; with no record the caller gets an empty path and must check for it.
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? fs::path() : records.front();
}

// A small record of three frames with some input, made here rather than played.
RunRecord SmallRecord() {
  RunRecord r;
  r.Version = ROADGUNNER_VERSION;
  r.Seed = 3;
  r.Scene = 2;
  r.Board = "board";
  r.Score = 8;
  r.At.Clocks.UnscaledTime = 12.5;
  r.At.Clocks.FrameCount = 750;
  r.At.GameTime = 12.25;
  r.At.Accumulator = 0.0125;
  r.At.Generator = "";
  r.At.SignedIn = true;
  // In key order, as the profile lists them.
  r.Profile = {{"MusicVolume", 0.75f}, {"Name", std::string("A \"b\"")}, {"Power", int32_t{100}}};
  r.OpeningAnswers.push_back({"sign_in", GamesStatus::Success});
  RunRecord::Frame f;
  f.Seconds = 1.0f / 60.0f;
  // Equal frames are folded into one entry: this one stands for two frames and the next for one,
  // which makes FrameCount() 3.
  f.Count = 2;
  r.Frames.push_back(f);
  f.Count = 1;
  InputFile::Line down;
  down.What = InputFile::Line::Kind::PointerDown;
  down.Position = {150.5f, 700.25f};
  down.HasPosition = true;
  // The first entry was copied into the list before this, so the input and the answer belong to
  // the last frame alone.
  f.Input.push_back(down);
  f.Answers.push_back({"report_achievement", GamesStatus::NetworkError});
  r.Frames.push_back(f);
  return r;
}

// The bot's ten-minute Extreme battle (Power 1000, seed 1, score 24), recorded when records
// kept the whole profile. A stored record outlives the version it was made by; its run is this
// version's still.
bool StoredRecord(RunRecord& out) {
  const fs::path stored = fs::path(ROADGUNNER_BUILD_ASSETS).parent_path() / "tests" / "game" /
                          "data" / "run-every-profile-value.rgrun";
  // Decode returns an error when it fails and nothing when it succeeds, so a value here means
  // failure. The score is compared as well, so that another record in the same place is not taken
  // for this one.
  if (RunRecord::Decode(ReadBytes(stored), out) || out.Score != 24) return false;
  // Verification refuses a record of another version with code 5, so the record is given the
  // current one before it is played.
  out.Version = ROADGUNNER_VERSION;
  return true;
}

}  // namespace

TEST(RunRecordTest, TheBotsExtremeBattleReplaysToItsScoreAndAChangedRecordIsRefused) {
  const fs::path dir = FreshDir("run-record-battle");
  const fs::path file = PlayExtremeBattle(dir);
  ASSERT_FALSE(file.empty());
  RunRecord record;
  ASSERT_EQ(RunRecord::Decode(ReadBytes(file), record), std::nullopt);
  ASSERT_GT(record.Score, 0) << "the battle should score for the checks below to mean much";
  EXPECT_EQ(record.Version, ROADGUNNER_VERSION);
  EXPECT_EQ(record.Seed, 1u);
  // Of the profile, only what a battle reads.
  const std::vector<std::string>& reads = ProfileKeys::BattleReads();
  bool strong = false;
  for (const auto& [key, value] : record.Profile) {
    EXPECT_NE(std::find(reads.begin(), reads.end(), key), reads.end()) << key;
    // The 100 written by StrongProfile must travel inside the record, since the replay below has
    // no other source for it.
    if (key == "Power") strong = std::get<int32_t>(value) == 100;
  }
  EXPECT_TRUE(strong);
  const std::string expected = "score " + std::to_string(record.Score) + ", as claimed\n";

  // Another process, twice, in a fresh temporary folder and in one whose profile is another's.
  EXPECT_EQ(Verify(file).Out, expected);
  const Verified again = Verify(file);
  EXPECT_EQ(again.Code, 0);
  EXPECT_EQ(again.Out, expected);
  // This folder's Power is 3, not 100. If verification took values from it instead of the record,
  // the battle would be a weaker one.
  StrongProfile(dir / "other", 3);
  const Verified other = Verify(file, "--data-dir " + (dir / "other").string());
  EXPECT_EQ(other.Code, 0);
  EXPECT_EQ(other.Out, expected);

  // The claimed score raised by one kill's worth.
  RunRecord raised = record;
  raised.Score += 4;
  WriteRecord(dir / "raised.rgrun", raised);
  const Verified r = Verify(dir / "raised.rgrun");
  // The replay still reaches the old score; only the claim differs, and the output names both
  // numbers.
  EXPECT_EQ(r.Code, 4);
  EXPECT_EQ(r.Out, "score " + std::to_string(record.Score) + ", claimed " +
                       std::to_string(raised.Score) + ": refused\n");

  // One input line changed: the player's first touch becomes a press of the pause key, which
  // nothing in the record undoes.
  RunRecord moved = record;
  InputFile::Line* line = nullptr;
  // Finds the first touch in the whole record: once line is set, the condition is false for every
  // later one. The pointer leads into moved itself, so its lists must not grow or shrink before
  // the line is changed.
  for (auto& f : moved.Frames)
    for (auto& l : f.Input)
      if (!line && l.What == InputFile::Line::Kind::PointerDown) line = &l;
  ASSERT_NE(line, nullptr);
  line->What = InputFile::Line::Kind::PauseDown;
  WriteRecord(dir / "moved.rgrun", moved);
  const Verified m = Verify(dir / "moved.rgrun");
  // The score of the altered battle is not known beforehand, so only the code and the word
  // "refused" are checked.
  EXPECT_EQ(m.Code, 4) << m.Out;
  EXPECT_NE(m.Out.find(": refused"), std::string::npos) << m.Out;
}

TEST(RunRecordTest, ARecordWritesAndReadsBackTheSame) {
  const RunRecord r = SmallRecord();
  const std::vector<uint8_t> bytes = r.Encode();
  RunRecord back;
  ASSERT_EQ(RunRecord::Decode(std::string(bytes.begin(), bytes.end()), back), std::nullopt);
  // The text holds what a record stores, so comparing it covers the fields not looked at one by
  // one below.
  EXPECT_EQ(back.Text(), r.Text());
  EXPECT_EQ(back.FrameCount(), 3);
  EXPECT_EQ(back.Profile.size(), 3u);
  // std::get throws if the value came back as another type, so these lines check the type as well
  // as the value. The quotes in the name show that escaping works both ways.
  EXPECT_EQ(std::get<float>(back.Profile[0].second), 0.75f);
  EXPECT_EQ(std::get<std::string>(back.Profile[1].second), "A \"b\"");
  ASSERT_EQ(back.Frames.size(), 2u);
  ASSERT_EQ(back.Frames[1].Answers.size(), 1u);
  EXPECT_EQ(back.Frames[1].Answers[0].Status, GamesStatus::NetworkError);
  // The input line plays at its frame's end, the sum of the frames before it.
  std::vector<bool> covered;
  const auto lines = back.ReplayLines(covered);
  // Two entries unfold to three frame lines, and the touch comes after them as the fourth. covered
  // has one element for each frame, not for each line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(covered.size(), 3u);
  EXPECT_EQ(lines[3].What, InputFile::Line::Kind::PointerDown);
  EXPECT_EQ(lines[3].T, lines[2].T);
  EXPECT_EQ(lines[3].Position.x, 150.5f);
}

TEST(RunRecordTest, BrokenRecordsAreRefusedWithWhatIsWrong) {
  const std::string text = SmallRecord().Text();
  // Both are places to cut the valid text: the first keeps all that comes before the frames, the
  // second keeps the frames but drops the first input line. Each row then adds one wrong ending to
  // a good beginning.
  const size_t firstFrame = text.find("{\"f\":");
  const size_t downLine = text.find("{\"t\":");
  struct Case {
    const char* What;
    std::string Text;
    const char* Message;
  };
  // Each row should break a single rule. The press, for example, comes at 12.55, which is 12.5
  // plus three frames of 1/60 s and so the right time; it is refused for its kind alone.
  const Case cases[] = {
      {"empty", "", "ends before its profile"},
      {"no profile", text.substr(0, text.find('\n') + 1), "ends before its profile"},
      {"not JSON", "{\"run\":1,\n", "line 1: not a JSON object"},
      {"another format", "{\"run\":2}\n{\"profile\":{}}\n", "a format this game does not read"},
      {"a long frame", text.substr(0, firstFrame) + "{\"f\":0.5}\n", "0 to 0.1 s"},
      {"input first", text.substr(0, firstFrame) + "{\"t\":12.5,\"steer\":[1,0]}\n",
       "input before the first frame"},
      {"input at another time", text.substr(0, downLine) + "{\"t\":99,\"steer\":[1,0]}\n",
       "\"t\" is not the end of its frame"},
      {"a press", text.substr(0, downLine) + "{\"t\":12.55,\"press\":\"Canvas\"}\n",
       "no such input line"},
      {"unknown status", text + "{\"answer\":\"sign_in\",\"status\":\"great\"}\n",
       "not one the service gives"},
      {"unknown frame field", text + "{\"f\":0.01,\"x\":1}\n", "unknown field in a frame"},
  };
  for (const Case& c : cases) {
    RunRecord r;
    auto error = RunRecord::Parse(c.Text, r);
    ASSERT_TRUE(error.has_value()) << c.What;
    // Looked for as a part of the message, which may also tell the line number.
    EXPECT_NE(error->find(c.Message), std::string::npos) << c.What << ": " << *error;
  }
  // Too many lines, however short.
  std::string many = text;
  // A frame of 0 s is within the allowed range, so these lines are valid and only their number is
  // wrong. The lines already in the text take the total past the limit.
  for (size_t i = 0; i < RunRecord::kMaxLines; ++i) many += "{\"f\":0}\n";
  RunRecord r;
  auto error = RunRecord::Parse(many, r);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("more lines than a run record can"), std::string::npos) << *error;
}

TEST(RunRecordTest, VerifyRefusesWhatIsNoRecordAndARecordOfAnotherVersion) {
  const fs::path dir = FreshDir("run-record-bad");
  const std::vector<uint8_t> packed = SmallRecord().Encode();
  RunRecord old = SmallRecord();
  old.Version = "0.0.1";
  WriteRecord(dir / "old.rgrun", old);
  WriteBytes(dir / "garbage.rgrun", "\x78\x9c not a record at all, just bytes \x01\x02");
  WriteBytes(dir / "cut.rgrun", std::string(packed.begin(), packed.begin() + packed.size() / 2));
  // A small file that unpacks to far more than a record may.
  const RunRecord big = SmallRecord();
  // Begins as valid text and is padded with spaces, 1 MiB at a time, until it is longer than the
  // limit.
  std::string huge = big.Text();
  while (huge.size() <= RunRecord::kMaxTextBytes) huge += std::string(1 << 20, ' ');
  {
    RunRecord hugeRecord;
    EXPECT_TRUE(RunRecord::Parse(huge, hugeRecord).has_value());
  }
  struct Case {
    const char* File;
    int Code;
  };
  for (const Case& c : {Case{"old.rgrun", 5}, Case{"garbage.rgrun", 2}, Case{"cut.rgrun", 2},
                        Case{"missing.rgrun", 2}}) {
    // RunGame is used because it keeps the standard error output, where the message starting with
    // the file's path is expected.
    RunResult r = RunGame("--verify " + (dir / c.File).string());
    EXPECT_EQ(r.Code, c.Code) << c.File << ": " << r.Err;
    EXPECT_NE(r.Err.find((dir / c.File).string() + ": "), std::string::npos) << r.Err;
  }
}

TEST(RunRecordTest, ADownloadedRecordPlaysOnlyWhenItReadsAndIsOfThisVersion) {
  RunRecord good = SmallRecord();
  // Read also tries the generator's state, so a record that is to be accepted needs a real one;
  // the last row shows what happens otherwise.
  good.At.Generator = Random(5).SaveState();
  RunRecord other = good;
  other.Version = "9.9.9";
  RunRecord noGenerator = good;
  noGenerator.At.Generator = "not a generator";
  auto packed = [](const RunRecord& r) {
    const std::vector<uint8_t> bytes = r.Encode();
    return std::string(bytes.begin(), bytes.end());
  };
  struct Case {
    const char* What;
    std::string Bytes;
    std::string Problem;
  };
  const std::string whole = packed(good);
  const Case cases[] = {
      {"a good record", whole, ""},
      {"another version's", packed(other), "That run needs version 9.9.9"},
      {"cut short", whole.substr(0, whole.size() / 2), "That run is damaged"},
      {"garbage", "not a record at all", "That run is damaged"},
      {"a generator that does not read", packed(noGenerator), "That run is damaged"},
  };
  for (const Case& c : cases) {
    RunRecord out;
    std::string detail;
    // Read returns the words for the viewer, empty when the record can be played, and puts the
    // cause in detail.
    EXPECT_EQ(WatchedRun::Read(c.Bytes, out, detail), c.Problem) << c.What;
    EXPECT_EQ(detail.empty(), c.Problem.empty()) << c.What << ": " << detail;
    // After a refusal the score is still 0, even for the record of another version, which decodes
    // without trouble. Nothing half accepted is handed on.
    EXPECT_EQ(out.Score, c.Problem.empty() ? good.Score : 0) << c.What;
  }
}

TEST(RunRecordTest, TheViewersPauseTakesTheViewersPressesOnly) {
  const Rect pauseButton{{960.0f, 1800.0f}, {1040.0f, 1880.0f}};
  const Vector2 resume = WatchPause::kResume.Center();
  const Vector2 leave = WatchPause::kLeave.Center();
  // A point outside the pause button and both panel buttons.
  const Vector2 road{540.0f, 300.0f};
  using Action = WatchPause::Action;
  // Describes a finger that is down, not the moment it lands. Feed has to find that moment by
  // comparing with the frame before.
  auto tap = [](Vector2 at) {
    Input::State s;
    s.PointerHeld = true;
    s.Pointer = at;
    return s;
  };
  Input::State back;
  back.BackHeld = true;
  Input::State pauseKey;
  pauseKey.PauseHeld = true;
  const Input::State none;
  // Paused is the state expected after the frame's input has been taken. Leaving does not end the
  // pause, so it is still true in the last step.
  struct Step {
    Input::State Viewer;
    Action Expected;
    bool Paused;
  };
  // One viewer's frames in order: a held key or finger counts once.
  const Step steps[] = {
      {tap(road), Action::None, false},  // steering taps are the run's business
      {none, Action::None, false},
      {tap(pauseButton.Center()), Action::Pause, true},
      {tap(pauseButton.Center()), Action::None, true},  // still held
      {none, Action::None, true},
      {tap(road), Action::None, true},  // beside the buttons
      {none, Action::None, true},
      {tap(resume), Action::Resume, false},
      {none, Action::None, false},
      {back, Action::Pause, true},
      {back, Action::None, true},
      {none, Action::None, true},
      {pauseKey, Action::Resume, false},
      {none, Action::None, false},
      {tap(leave), Action::None, false},  // LEAVE is only on the panel
      {none, Action::None, false},
      {back, Action::Pause, true},
      {none, Action::None, true},
      {tap(leave), Action::Leave, true},
  };
  // One object takes all the steps in order, since what a press does depends on the frame before
  // it and on whether the run is paused.
  WatchPause pause;
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(pause.Feed(steps[i].Viewer, pauseButton), steps[i].Expected) << "step " << i;
    EXPECT_EQ(pause.Paused(), steps[i].Paused) << "step " << i;
  }
  // No battle on screen: a tap where its button would be is no pause.
  WatchPause early;
  // A new object is used because the first one ends paused. nullopt stands for a battle button
  // that is not there.
  EXPECT_EQ(early.Feed(tap(pauseButton.Center()), std::nullopt), Action::None);
}

TEST(RunRecordTest, ARecordWithEveryProfileValueAndTheSameRunTrimmedVerifyToItsScore) {
  RunRecord whole;
  ASSERT_TRUE(StoredRecord(whole));
  const std::vector<std::string>& reads = ProfileKeys::BattleReads();
  auto read = [&](const std::string& key) {
    return std::find(reads.begin(), reads.end(), key) != reads.end();
  };
  RunRecord trimmed = whole;
  std::erase_if(trimmed.Profile, [&](const auto& entry) { return !read(entry.first); });
  // If nothing had been removed, both files would hold the same record and the comparison would
  // prove nothing.
  ASSERT_LT(trimmed.Profile.size(), whole.Profile.size()) << "it holds values no battle reads";
  const fs::path dir = FreshDir("run-record-whole-profile");
  WriteRecord(dir / "whole.rgrun", whole);
  WriteRecord(dir / "trimmed.rgrun", trimmed);
  for (const char* file : {"whole.rgrun", "trimmed.rgrun"}) {
    const Verified v = Verify(dir / file);
    EXPECT_EQ(v.Code, 0) << file;
    EXPECT_EQ(v.Out, "score 24, as claimed\n") << file;
  }
}

TEST(RunRecordTest, AWatchedRunPausedManyTimesEndsWithItsScoreInItsLastFrame) {
  RunRecord record;
  ASSERT_TRUE(StoredRecord(record));
  TestEngine t{RegisterGameScripts, true};
  WatchedRun watch(record, *t.Assets, [](Engine& e) { PrepareGameRun(e, CommandLine()); });
  const float dt = 1.0f / 60.0f;
  Input::State none;
  // Some frames may pass before the battle shows. The limit makes a run that never gets there fail
  // at the assertion instead of hanging the test.
  int frames = 0;
  while (!watch.Showing() && !watch.Over() && ++frames < 1000) watch.Frame(dt, none, nullptr);
  ASSERT_TRUE(watch.Showing());

  // The viewer's frames: a tap on the battle's pause button, a long wait, RESUME; then the back
  // key and the pause key, over and over; in between, the run plays a stretch.
  SceneObject* button = watch.GetEngine().GetScenes().FindByPath("Canvas/TopBar/PauseButton");
  ASSERT_TRUE(button && button->GetComponent<RectLayout>());
  const Vector2 onButton = button->GetComponent<RectLayout>()->ScreenRect().Center();
  auto tap = [](Vector2 at) {
    Input::State s;
    s.PointerHeld = true;
    s.Pointer = at;
    return s;
  };
  Input::State back, pauseKey;
  back.BackHeld = true;
  pauseKey.PauseHeld = true;
  // Frames without input from the viewer. It stops early once the run is over, so a large n is an
  // upper limit and not a length.
  auto play = [&](int n) {
    for (int i = 0; i < n && !watch.Over(); ++i) watch.Frame(dt, none, nullptr);
  };
  // One full pause: the first input must pause, the second must resume, and the run's clock may
  // not move between them.
  auto holds = [&](const Input::State& press, const Input::State& release) {
    const double at = watch.RunSeconds();
    EXPECT_EQ(watch.Frame(dt, press, nullptr), WatchPause::Action::Pause);
    // These frames also let go of the key or finger. Without them a second press of the same key
    // would count as still held and would not resume.
    play(300);
    EXPECT_TRUE(watch.Paused());
    // Exact equality is right for these doubles, since a paused run adds nothing to its time.
    EXPECT_EQ(watch.RunSeconds(), at) << "the run stands still while paused";
    EXPECT_EQ(watch.Frame(dt, release, nullptr), WatchPause::Action::Resume);
    EXPECT_FALSE(watch.Paused());
  };
  play(600);
  holds(tap(onButton), tap(WatchPause::kResume.Center()));
  for (int i = 0; i < 20 && !watch.Over(); ++i) {
    // The stretches grow from 40 frames to 40 + 97 * 19 = 1883, so the pauses fall at uneven
    // moments. With the 600 frames before them they make 19830 frames, about 330 s, so every pause
    // comes well before the ten-minute battle ends.
    play(40 + 97 * i);
    // Odd rounds pause with the back key and even ones with the pause key; every third round, from
    // the first on, resumes with the button and the others with the pause key. Six rounds go
    // through all four pairs.
    holds(i % 2 ? back : pauseKey, i % 3 ? pauseKey : tap(WatchPause::kResume.Center()));
  }
  // More than 27 minutes of frames, far beyond what is left of the battle; play returns as soon as
  // the run is over.
  play(100'000);
  ASSERT_TRUE(watch.Over());
  // The score is optional, so it must be known to be there before it is read below.
  ASSERT_TRUE(watch.Score().has_value());
  EXPECT_EQ(*watch.Score(), 24);
  EXPECT_TRUE(watch.ScoredAtEnd());
}

// The game as main() runs it, in this process: in the browser's build this is the wasm engine,
// and scripts/web-unit-tests.sh has the native executable verify the record it leaves.
TEST(RunRecordTest, AnExtremeBattlePlayedInThisProcessLeavesARecordTheGameVerifies) {
  const fs::path dir = FreshDir("in-process-run");
  // Written before the runner starts, because the game reads the profile from this folder.
  StrongProfile(dir / "data", 100);
  GameRunner runner(RegisterGameScripts, {}, BattleShortcut::Prepare, Bot::Hook());
  const auto failed = runner.Start({"--headless", "--autoplay", "--battle", "3:1", "--battles", "1",
                                    "--seed", "1", "--data-dir", (dir / "data").string()},
                                   "roadgunner");
  // Start returns a message when it fails and nothing when the game is ready to step.
  ASSERT_FALSE(failed.has_value()) << *failed;
  // Each call runs the game a little further and returns false at the end, so the body has nothing
  // to do. Finish comes after that and gives the exit code.
  while (runner.Step()) {
  }
  EXPECT_EQ(runner.Finish(), 0);
  std::vector<fs::path> records;
  for (const auto& e : fs::directory_iterator(dir / "data" / "runs"))
    if (e.path().extension() == ".rgrun") records.push_back(e.path());
  ASSERT_EQ(records.size(), 1u);
  RunRecord record;
  ASSERT_EQ(RunRecord::Decode(ReadBytes(records.front()), record), std::nullopt);
  EXPECT_GT(record.Score, 0);
#ifdef __EMSCRIPTEN__
  // For the script after the tests (the wasm side has no TEST_TMPDIR of its own).
  std::printf("in-process run record: %s\n", records.front().c_str());
#else
  // Uses a folder other than the one the battle was played in, so the result must come from the
  // record alone.
  const Verified v = Verify(records.front(), "--data-dir " + (dir / "verify").string());
  EXPECT_EQ(v.Code, 0) << v.Out;
  EXPECT_EQ(v.Out, "score " + std::to_string(record.Score) + ", as claimed\n");
#endif
}
