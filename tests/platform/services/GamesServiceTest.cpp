// The games service on this machine: answers on the frame loop, sign-in, reports, its screens and
// pop-ups, saved games, a shared store and a damaged one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Button.h"
#include "GamesDatabase.h"
#include "GamesService.h"
#include "Input.h"
#include "RectLayout.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "UiEvents.h"

namespace fs = std::filesystem;

namespace {

using Status = GamesService::Status;
// Tests that leave the latency setting alone step by this number, so it has to change together
// with the service's default.
constexpr int kLatencyFrames = 6;  // 0.1 s at 60 frames a second

// Empties the folder as well as creating it, since the damaged store test uses one name for two
// rounds and counts the files it finds.
fs::path FreshDir(const std::string& name) {
  fs::path d = fs::path(::testing::TempDir()) / ("games-" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// One "device": an engine with the real assets and a games service set up as a game would.
struct Device {
  // The engine member is built before this body runs, so its service can be replaced here. The
  // catalogue goes in whether or not the service is activated; with activate false, the test
  // itself calls Initialize and then Activate, in that order.
  explicit Device(GamesService::Settings settings = {}, bool activate = true) {
    t.Game->SetGames(std::make_unique<GamesService>(*t.Game, settings));
    Games().SetCatalog({{"ach0", "Rookie"},
                        {"ach1", "Novice"},
                        {"ach2", "Intermediate"},
                        {"ach3", "Expert"},
                        {"ach4", "Master"}},
                       {{"board", "Extreme high scores"}});
    if (activate) {
      Games().Initialize(GamesService::ConfigurationBuilder().EnableSavedGames().Build());
      Games().Activate();
    }
  }
  GamesService& Games() { return t.Game->GetGames(); }
  // Needs an active service whose sign-in answer is Accept. A failed ASSERT here leaves this
  // helper alone, and the calling test goes on.
  void SignIn() {
    Games().Authenticate({});
    t.Frames(kLatencyFrames);
    ASSERT_TRUE(Games().IsSignedIn());
  }
  // Calls and their answers share this one list in the order they were traced, so a completed
  // sign-in takes up indexes 0 and 1.
  std::vector<nlohmann::json> Calls() { return t.Game->GetTrace().Events("games_service"); }
  // Reads all ten rows whatever the screen has to show; a row without an entry gives an empty
  // string. A screen must be open.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < 10; ++i) {
      SceneObject* row = Games().Screen()->FindChild("Panel/Row" + std::to_string(i));
      out.push_back(row->GetComponent<Text>()->Value);
    }
    return out;
  }
  std::string ScreenText(const std::string& child) {
    return Games().Screen()->FindChild(child)->GetComponent<Text>()->Value;
  }
  TestEngine t{[](ScriptRegistry&) {}, true};
};

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(GamesServiceTest, AnswersComeOnALaterFrameOnceTheLatencyHasPassed) {
  struct Case {
    double Latency;
    int Frames;
  };
  // At 60 frames a second, 0.5 s is 30 frames. A latency of zero still costs one frame, because an
  // answer may not come inside the call.
  for (Case c : {Case{0.0, 1}, Case{0.1, kLatencyFrames}, Case{0.5, 30}}) {
    GamesService::Settings s;
    s.LatencySeconds = c.Latency;
    Device d(s);
    d.t.Frames(3);  // a call made between frames of a running game
    int answers = 0;
    d.Games().Authenticate([&](bool ok) {
      EXPECT_TRUE(ok);
      ++answers;
    });
    EXPECT_EQ(answers, 0) << "never inside the call";
    EXPECT_FALSE(d.Games().IsSignedIn());
    // One frame short of the answer, so the next single frame pins it exactly. For zero latency
    // this steps no frames at all.
    d.t.Frames(c.Frames - 1);
    EXPECT_EQ(answers, 0) << c.Latency;
    EXPECT_FALSE(d.Games().IsSignedIn());
    d.t.Frames(1);
    EXPECT_EQ(answers, 1) << c.Latency;
    EXPECT_TRUE(d.Games().IsSignedIn());
    // Another second of frames would expose a callback that runs twice.
    d.t.Frames(60);
    EXPECT_EQ(answers, 1);
  }
}

TEST(GamesServiceTest, TheSignInAnswerIsThePlayersChoice) {
  struct Case {
    GamesService::SignInAnswer Answer;
    bool Ok;
    const char* Status;
  };
  // An accepted sign-in has no status to compare, hence the null pointer, which skips the last
  // check below.
  for (Case c : {Case{GamesService::SignInAnswer::Accept, true, nullptr},
                 Case{GamesService::SignInAnswer::Decline, false, "canceled"},
                 Case{GamesService::SignInAnswer::Offline, false, "network_error"}}) {
    GamesService::Settings s;
    s.SignIn = c.Answer;
    Device d(s);
    std::optional<bool> answer;
    d.Games().Authenticate([&](bool ok) { answer = ok; });
    d.t.Frames(kLatencyFrames);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, c.Ok);
    EXPECT_EQ(d.Games().IsSignedIn(), c.Ok);
    EXPECT_EQ(d.Games().PopupText(), "") << "a new player is not welcomed back";
    auto calls = d.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["call"], "sign_in");
    EXPECT_EQ(calls[1]["call"], "answer");
    EXPECT_EQ(calls[1]["of"], "sign_in");
    EXPECT_EQ(calls[1]["ok"], c.Ok);
    // The trace holds frame numbers, so the wait can be read from it: an answer to a call on frame
    // n is noted on frame n + 6.
    EXPECT_EQ(calls[1]["frame"], calls[0]["frame"].get<int>() + kLatencyFrames);
    if (c.Status) {
      EXPECT_EQ(calls[1]["status"], c.Status);
    }
  }
}

TEST(GamesServiceTest, OnlyAPlayerWithHistoryHereIsWelcomedBack) {
  struct Case {
    const char* History;
    std::function<void(GamesDatabase&)> Leave;
    const char* Popup;
  };
  const std::vector<Case> cases = {
      {"none", [](GamesDatabase&) {}, ""},
      {"an achievement", [](GamesDatabase& db) { db.ReportProgress("ach1", 20, "t"); },
       "Welcome back"},
      {"a score", [](GamesDatabase& db) { db.AddScore("board", 7, "t"); }, "Welcome back"},
      {"a saved game",
       [](GamesDatabase& db) {
         db.PutSlot({"CWSave", Bytes("x"), "d", std::nullopt, "t"});
       },
       "Welcome back"},
  };
  for (const Case& c : cases) {
    Device d;
    // Writes straight into the store before anyone signs in, as if an earlier run had left the
    // data. Any one of the three kinds of record is enough for the greeting.
    c.Leave(d.Games().Database());
    d.SignIn();
    EXPECT_EQ(d.Games().PopupText(), c.Popup) << c.History;
    // Signing in again in the same run greets nobody.
    d.t.Frames(120);
    // The 120 frames above are the two seconds a pop-up lasts, so text seen after this second
    // sign-in could not be left over from the first greeting.
    d.SignIn();
    EXPECT_EQ(d.Games().PopupText(), "") << c.History;
  }
}

TEST(GamesServiceTest, BeforeActivationEveryOperationIsRefusedWithALogLine) {
  Device d({}, false);
  GamesService& g = d.Games();
  // Activating too early is logged and has no lasting effect: the same service is initialised and
  // activated further down and then works.
  g.Activate();
  EXPECT_TRUE(
      d.t.Game->GetLog().HasLine("Games service: cannot be activated before it is initialised"));
  std::vector<bool> answers;
  g.Authenticate([&](bool ok) { answers.push_back(ok); });
  g.ReportScore(10, "board", [&](bool ok) { answers.push_back(ok); });
  g.ShowLeaderboard();
  EXPECT_TRUE(d.t.Game->GetLog().HasLine(
      "Games service: sign-in refused: the client is not initialised and active"));
  d.t.Frames(kLatencyFrames);
  // Refused calls still answer, and on a later frame like the others. There are two answers for
  // three calls because showing the leaderboard takes no callback.
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_FALSE(g.IsSignedIn());
  EXPECT_FALSE(g.ScreenOpen());

  // Initialised without saved games: those alone stay refused.
  g.Initialize(GamesService::ConfigurationBuilder().Build());
  g.Activate();
  d.SignIn();
  std::optional<Status> open;
  g.OpenSavedGame("CWSave", GamesService::DataSource::CacheOrNetwork,
                  GamesService::ConflictPolicy::LongestPlaytime,
                  [&](Status s, const GamesService::SavedGame&) { open = s; });
  d.t.Frames(kLatencyFrames);
  // The player is signed in by now, so the refusal can come only from the configuration built
  // without saved games.
  EXPECT_EQ(open, Status::SavedGamesDisabled);
}

TEST(GamesServiceTest, ReportsWhileSignedOutAreRefusedAndNotKept) {
  Device d;
  std::vector<bool> answers;
  d.Games().ReportScore(900, "board", [&](bool ok) { answers.push_back(ok); });
  d.Games().ReportAchievementProgress("ach0", 100, [&](bool ok) { answers.push_back(ok); });
  d.t.Frames(kLatencyFrames);
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  // The last event is the answer to the achievement report, the later of the two calls.
  EXPECT_EQ(d.Calls().back()["status"], "not_signed_in");
  EXPECT_EQ(d.Games().Database().ScoreCount("board"), 0);
  EXPECT_FALSE(d.Games().Database().FindAchievement("ach0"));
}

TEST(GamesServiceTest, EveryScoreIsKeptAndTheLeaderboardShowsTheBestNewestFirstAmongTies) {
  Device d;
  d.SignIn();
  // Report i is made at minute i. The nine tens come from reports 3 to 11, more than the ten rows
  // can hold beside the three higher scores.
  const std::vector<int64_t> scores = {300, 500, 300, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  for (int64_t s : scores) {
    // No frame runs inside this loop, yet each row below shows its own minute: a score is stamped
    // when it is reported, not when its answer comes.
    d.Games().ReportScore(s, "board", {});
    d.t.DeviceClock.Advance(TimeSpan::FromMinutes(1));
  }
  d.t.Frames(kLatencyFrames);
  EXPECT_EQ(d.Games().Database().ScoreCount("board"), 12);
  auto calls = d.Calls();
  // Index 2 is the first report, after the sign-in and its answer.
  EXPECT_EQ(calls[2]["call"], "report_score");
  EXPECT_EQ(calls[2]["id"], "board");
  EXPECT_EQ(calls[2]["value"], 300);

  d.Games().ShowLeaderboard();
  ASSERT_TRUE(d.Games().ScreenOpen());
  EXPECT_EQ(d.Calls().back()["call"], "show_leaderboard");
  EXPECT_EQ(d.ScreenText("Panel/Title"), "Extreme high scores");
  EXPECT_EQ(d.ScreenText("Panel/Footer"), "Your best: 500");
  // The frozen clock starts at 2025-11-29 08:00 UTC; each report came a minute after the last.
  auto rows = d.Rows();
  // The 500 was the second report, one minute in. Among the tens the latest, minute 11, comes
  // first and minute 5 takes the tenth row, which leaves minutes 3 and 4 off the screen.
  EXPECT_EQ(rows[0], "1.   500   2025-11-29 08:01");
  EXPECT_EQ(rows[1], "2.   300   2025-11-29 08:02") << "the newer of two equal scores first";
  EXPECT_EQ(rows[2], "3.   300   2025-11-29 08:00");
  EXPECT_EQ(rows[3], "4.   10   2025-11-29 08:11");
  EXPECT_EQ(rows[9], "10.   10   2025-11-29 08:05") << "the top ten only";
}

TEST(GamesServiceTest, ALocalBoardOffersNoRunToWatchEvenToAFrontEndThatPlaysRuns) {
  Device d;
  d.SignIn();
  int offered = 0;
  // Counts how often the service asks the front end to play a run. The count has to stay at zero
  // even though a watcher is set.
  d.Games().SetRunWatcher([&](const std::string&) {
    ++offered;
    return std::string();
  });
  d.Games().ReportScore(40, "board", {});
  d.t.Frames(kLatencyFrames);
  d.Games().ShowLeaderboard();
  ASSERT_EQ(d.Rows()[0], "1.   40   2025-11-29 08:00");
  for (int i = 0; i < 10; ++i) {
    // The button object exists in each row and is merely inactive, so the lookup must succeed
    // before its state is checked.
    SceneObject* watch = d.Games().Screen()->FindChild("Panel/Row" + std::to_string(i) + "/Watch");
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->ActiveInHierarchy()) << i;
  }
  // Calls the action directly, since a hidden button cannot be pressed. The refusal has to hold
  // without the button's help, and the footer must keep its text.
  d.Games().WatchRow(0);
  d.t.Frames(kLatencyFrames);
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(d.ScreenText("Panel/Footer"), "Your best: 40");
}

TEST(GamesServiceTest, AScreenIsKeptAcrossScenesTakesEveryPressAndClosesByItsButton) {
  Device d;
  d.SignIn();
  d.Games().ShowAchievements();
  SceneObject* screen = d.Games().Screen();
  ASSERT_TRUE(screen);
  // Belonging to the persistent scene is what lets the screen outlive the scene opened next.
  EXPECT_EQ(screen->SceneId(), SceneManager::PersistentSceneId);
  d.t.Open(R"({"objects": [{"name": "Empty"}]})", 2);
  d.t.Frames(1);
  ASSERT_TRUE(d.Games().ScreenOpen()) << "a scene change leaves it";
  // The point (20, 20) lies outside the panel, so the backdrop is what takes a press there and
  // keeps it from whatever is behind.
  EXPECT_EQ(UiEvents::HitTest(d.t.Game->GetWorld(), {20, 20})->Name(), "Backdrop");

  Rect close = screen->FindChild("Panel/CloseButton")->GetComponent<RectLayout>()->ScreenRect();
  Vector2 at{(close.Min.x + close.Max.x) / 2, (close.Min.y + close.Max.y) / 2};
  // Press and release are given a frame each, so that the interface sees the pointer go down and
  // then up over the button.
  d.t.Game->GetInput().SetPointer(true, at);
  d.t.Frames(1);
  d.t.Game->GetInput().SetPointer(false, at);
  d.t.Frames(1);
  EXPECT_FALSE(d.Games().ScreenOpen());
  // The new scene holds one bare object, so once the backdrop is gone nothing is left to hit.
  EXPECT_EQ(UiEvents::HitTest(d.t.Game->GetWorld(), {20, 20}), nullptr);
}

TEST(GamesServiceTest, TheBackKeyClosesAScreenAndTheGameBehindItDoesNotSeeTheKey) {
  for (bool leaderboard : {false, true}) {
    Device d;
    d.SignIn();
    if (leaderboard)
      d.Games().ShowLeaderboard("");
    else
      d.Games().ShowAchievements();
    ASSERT_TRUE(d.Games().ScreenOpen());
    Input& input = d.t.Game->GetInput();
    // The key goes down once and stays down. The screen takes that whole press, so the game must
    // not see it on the closing frame or on the three after it; letting go ends the claim.
    input.SetBack(true);
    d.t.Frames(1);
    EXPECT_FALSE(d.Games().ScreenOpen()) << leaderboard;
    EXPECT_FALSE(input.BackHeld()) << "the press was the screen's";
    d.t.Frames(3);
    EXPECT_FALSE(input.BackHeld()) << "nor while the key stays down";
    input.SetBack(false);
    d.t.Frames(1);
    input.SetBack(true);
    d.t.Frames(1);
    EXPECT_TRUE(input.BackHeld()) << "with no screen open the next press is the game's";
    input.SetBack(false);
    d.t.Frames(1);
  }
}

TEST(GamesServiceTest, AchievementsUnlockOnceWithAPopUpWhereTheGameAsked) {
  Device d;
  d.SignIn();
  d.t.Frames(120);  // the welcome has gone
  ASSERT_EQ(d.Games().PopupText(), "");
  d.Games().SetPopupPosition(GamesService::PopupPosition::Bottom);
  std::vector<bool> answers;
  d.Games().ReportAchievementProgress("ach0", 100, [&](bool ok) { answers.push_back(ok); });
  d.Games().ReportAchievementProgress("ach1", 40, [&](bool ok) { answers.push_back(ok); });
  // This id is not in the catalogue, so its answer is false while the two known ones succeed.
  d.Games().ReportAchievementProgress("nope", 100, [&](bool ok) { answers.push_back(ok); });
  d.t.Frames(kLatencyFrames - 1);
  EXPECT_EQ(d.Games().PopupText(), "") << "it comes with the answer";
  d.t.Frames(1);
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(d.Games().PopupText(), "Achievement unlocked: Rookie");
  auto* banner = d.t.Game->GetWorld().Find("GamesPopup/Banner")->GetComponent<RectLayout>();
  // An anchor of 0 is the bottom edge of the screen, and the banner sits 60 units above it.
  EXPECT_FLOAT_EQ(banner->AnchorMin.y, 0.0f);
  EXPECT_FLOAT_EQ(banner->AnchoredPosition.y, 60.0f);
  // The pop-up appeared on the frame of the answer. It is still there 119 frames later and goes on
  // the 120th, which is 2 s at 60 frames a second.
  d.t.Frames(119);
  EXPECT_EQ(d.Games().PopupText(), "Achievement unlocked: Rookie");
  d.t.Frames(1);
  EXPECT_EQ(d.Games().PopupText(), "") << "two seconds of real time";

  d.Games().ReportAchievementProgress("ach0", 100, {});
  // A report below the stored 40 is accepted but must not lower it, as the second row shows.
  d.Games().ReportAchievementProgress("ach1", 20, {});
  d.t.Frames(kLatencyFrames);
  EXPECT_EQ(d.Games().PopupText(), "") << "earned once";
  d.Games().ShowAchievements();
  auto rows = d.Rows();
  EXPECT_EQ(rows[0], "Rookie   Earned");
  EXPECT_EQ(rows[1], "Novice   40%") << "progress never goes down";
  EXPECT_EQ(rows[4], "Master   Locked");
  // The catalogue has five achievements, so the sixth row is blank.
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(d.ScreenText("Panel/Footer"), "1 of 5 earned");
}

TEST(GamesServiceTest, TwoDevicesSharingAFolderSeeEachOthersDataAndSlots) {
  fs::path dir = FreshDir("shared");
  GamesService::Settings s;
  s.Folder = dir;
  // Two engines with separate clocks and frame loops; the folder is all they share. Stepping one
  // does not deliver the other's answers.
  Device a(s), b(s);
  a.SignIn();
  b.SignIn();
  a.Games().ReportScore(700, "board", {});
  a.Games().ReportAchievementProgress("ach2", 100, {});

  std::optional<GamesService::SavedGame> opened;
  // Starts with bytes in it, so that finding it empty later proves the read answered and replaced
  // them.
  std::vector<uint8_t> read = Bytes("stale");
  a.Games().OpenSavedGame("CWSave", GamesService::DataSource::CacheOrNetwork,
                          GamesService::ConflictPolicy::LongestPlaytime,
                          [&](Status st, const GamesService::SavedGame& g) {
                            ASSERT_EQ(st, Status::Success);
                            opened = g;
                            // The read begins inside the answer to the open, so it waits out a
                            // latency of its own. That is why twice the latency is stepped below.
                            a.Games().ReadSavedGame(
                                g, [&](Status r, const std::vector<uint8_t>& data) {
                                  EXPECT_EQ(r, Status::Success);
                                  read = data;
                                });
                          });
  a.t.Frames(2 * kLatencyFrames);
  ASSERT_TRUE(opened && opened->IsOpen());
  EXPECT_TRUE(read.empty()) << "a new slot reads empty";
  std::optional<Status> committed, again;
  a.Games().CommitSavedGame(*opened, {"Saved at 11/29/2025 09:00:00", std::nullopt},
                            Bytes("12*0*1"), [&](Status st, const GamesService::SavedGame& g) {
                              committed = st;
                              EXPECT_EQ(g.Description, "Saved at 11/29/2025 09:00:00");
                            });
  // Sent before the first commit has answered, so a handle is used up by the commit call itself,
  // not by its answer.
  a.Games().CommitSavedGame(*opened, {}, Bytes("other"),
                            [&](Status st, const GamesService::SavedGame&) { again = st; });
  a.t.Frames(kLatencyFrames);
  EXPECT_EQ(committed, Status::Success);
  EXPECT_EQ(again, Status::BadRequest) << "a handle commits once";

  b.Games().ShowLeaderboard();
  EXPECT_EQ(b.Rows()[0], "1.   700   2025-11-29 08:00");
  b.Games().ShowAchievements();
  EXPECT_EQ(b.Rows()[2], "Intermediate   Earned");
  std::optional<GamesService::SavedGame> other;
  b.Games().OpenSavedGame(
      "CWSave", GamesService::DataSource::NetworkOnly,
      GamesService::ConflictPolicy::LongestPlaytime, [&](Status, const GamesService::SavedGame& g) {
        other = g;
        b.Games().ReadSavedGame(g, [&](Status, const std::vector<uint8_t>& data) { read = data; });
      });
  b.t.Frames(2 * kLatencyFrames);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Description, "Saved at 11/29/2025 09:00:00");
  // The time comes from the device clock, which stands at 08:00. The 09:00 in the description is
  // free text and plays no part in it.
  EXPECT_EQ(other->ModifiedAt, "2025-11-29T08:00:00.000Z");
  EXPECT_EQ(read, Bytes("12*0*1"));

  // B opens again (its first handle closes); A commits a longer play time meanwhile.
  std::optional<GamesService::SavedGame> late;
  const auto policy = GamesService::ConflictPolicy::LongestPlaytime;
  const auto source = GamesService::DataSource::CacheOrNetwork;
  b.Games().OpenSavedGame("CWSave", source, policy,
                          [&](Status, const GamesService::SavedGame& g) { late = g; });
  a.Games().OpenSavedGame("CWSave", source, policy, [&](Status, const GamesService::SavedGame& g) {
    a.Games().CommitSavedGame(g, {"from a", 5000}, Bytes("a"), {});
  });
  // B is stepped first so that its handle refers to the slot before A's commit. In the other order
  // B would open A's version and there would be no conflict to settle.
  b.t.Frames(kLatencyFrames);
  a.t.Frames(2 * kLatencyFrames);
  std::optional<Status> stale;
  b.Games().ReadSavedGame(*other, [&](Status st, const std::vector<uint8_t>&) { stale = st; });
  // B gives no play time, so A's 5000 wins. Losing is no error: the status is Success and the
  // answer describes the slot that was kept.
  b.Games().CommitSavedGame(*late, {"from b", std::nullopt}, Bytes("b"),
                            [&](Status st, const GamesService::SavedGame& g) {
                              EXPECT_EQ(st, Status::Success);
                              EXPECT_EQ(g.Description, "from a") << "the longer play time stays";
                            });
  b.t.Frames(kLatencyFrames);
  EXPECT_EQ(stale, Status::BadRequest);
  EXPECT_EQ(b.Games().Database().FindSlot("CWSave")->Data, Bytes("a"));
}

TEST(GamesServiceTest, ADamagedOrForeignStoreIsMovedAsideAndAnEmptyOneStarted) {
  // A valid database whose scores table has other columns, so the file opens but does not fit what
  // the game writes.
  const auto foreign = [](const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE scores(who TEXT, points REAL)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  const auto garbage = [](const fs::path& file) { std::ofstream(file) << "someone's notes"; };
  // Each lambda has a type of its own, and wrapping both in std::function gives the list a single
  // element type.
  for (auto make : {std::function<void(const fs::path&)>(garbage),
                    std::function<void(const fs::path&)>(foreign)}) {
    fs::path dir = FreshDir("damaged");
    make(dir / "games.db");
    // Measured before the service touches the file, to be compared with the copy that was moved
    // aside.
    const auto size = fs::file_size(dir / "games.db");
    GamesService::Settings s;
    s.Folder = dir;
    Device d(s);
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      // Skips the new games.db and whatever else is in the folder; a starting position of 0 makes
      // rfind a prefix test.
      if (e.path().filename().string().rfind("games.db.corrupt-", 0) != 0) continue;
      ++aside;
      EXPECT_EQ(fs::file_size(e.path()), size) << "kept as it was";
    }
    EXPECT_EQ(aside, 1);
    const auto& lines = d.t.Game->GetLog().Captured();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().Text.find("games.db.corrupt-"), std::string::npos);
    d.SignIn();
    d.Games().ReportScore(5, "board", {});
    // No frame has run since the report, so the score is stored during the call and the latency
    // delays only the answer.
    EXPECT_EQ(d.Games().Database().ScoreCount("board"), 1);
    EXPECT_NO_THROW(GamesDatabase::Open(dir / "games.db")) << "the new file is a good one";
  }
}
