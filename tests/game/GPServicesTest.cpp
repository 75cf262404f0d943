// The game's gateway to the games service: start-up and sign-in, the two menu buttons, score and
// achievement reports, and the executable's games-service flags.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "GameScripts.h"
#include "GamesDatabase.h"
#include "GamesService.h"
#include "RectLayout.h"
#include "RunGame.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "services/GPGSIds.h"
#include "services/GPServices.h"
#include "services/LoadingScreenManager.h"

namespace fs = std::filesystem;

namespace {

using Answer = GamesService::SignInAnswer;
constexpr int kLatencyFrames = 6;  // 0.1 s at 60 frames a second

// The preloader scene, as a run starts it, with the player's answer to sign-ins.
GPServices& Boot(TestEngine& t, Answer answer) {
  GamesService::Settings s;
  s.SignIn = answer;
  // The service with the chosen answer has to be in place before the scene loads, because the
  // gateway signs in as soon as it starts.
  t.Game->SetGames(std::make_unique<GamesService>(*t.Game, s));
  t.Game->GetScenes().LoadScene(0);
  // One frame lets the gateway start and send its sign-in; the answer is still kLatencyFrames away
  // when Boot() returns.
  t.Frames(1);
  return *GPServices::Run(*t.Game).Instance.Get();
}

// Picks the service's trace events by their call name, in the order they were traced. Requests and
// their answers are separate events: an answer has the call "answer" and names its request under
// "of".
std::vector<nlohmann::json> Calls(TestEngine& t, const std::string& call) {
  std::vector<nlohmann::json> out;
  for (auto& e : t.Game->GetTrace().Events("games_service"))
    if (e["call"] == call) out.push_back(e);
  return out;
}

// The fixture holds one engine per case, and its helpers only pass it on. The :: is needed in
// them, since inside the class the plain names would find the members themselves.
class GPServicesTest : public ::testing::Test {
 protected:
  GPServices& Boot(Answer answer = Answer::Accept) { return ::Boot(t, answer); }
  GamesService& Games() { return t.Game->GetGames(); }
  std::vector<nlohmann::json> Calls(const std::string& call) { return ::Calls(t, call); }
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST_F(GPServicesTest, StartsOnceKeptAcrossScenesAndSignsInWithPopUpsAtTheBottom) {
  GPServices& gp = Boot();
  EXPECT_EQ(gp.Object().SceneId(), SceneManager::PersistentSceneId);
  EXPECT_FALSE(gp.CheckSavedDataObject->ActiveSelf()) << "the overlay is hidden at start";
  // The default of -1 tells a stored 0 from a key that was not written.
  EXPECT_EQ(t.Profile->GetInt("TimePlayed", -1), 0);
  EXPECT_TRUE(Games().IsActive());
  EXPECT_FALSE(gp.ConnectedToGoogle) << "the answer is on its way";
  ASSERT_EQ(Calls("sign_in").size(), 1u);
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(gp.ConnectedToGoogle);
  EXPECT_EQ(Games().GetPopupPosition(), GamesService::PopupPosition::Bottom);
  EXPECT_EQ(Games().PopupText(), "") << "a new player is not welcomed back";
  ASSERT_EQ(Calls("answer").size(), 1u);
  EXPECT_EQ(Calls("answer")[0]["ok"], true);

  // The identifiers are scene settings: 18 characters each, the same in both places.
  auto* ids = gp.Object().GetComponent<GPGSIds>();
  ASSERT_TRUE(ids);
  EXPECT_EQ(gp.Achievements,
            (std::vector<std::string>{ids->achievement_rookie, ids->achievement_novice,
                                      ids->achievement_intermediate, ids->achievement_expert,
                                      ids->achievement_master}));
  EXPECT_EQ(gp.Leaderboards, std::vector<std::string>{ids->leaderboard_extreme_high_scores});
  for (const auto& id : gp.Achievements) EXPECT_EQ(id.size(), 18u);

  // The scene changes twice in these frames, so the checks after it show that the same gateway
  // lives on and does not sign in a second time.
  t.Frames(200);  // through the loading screen to the menu
  EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1);
  EXPECT_EQ(GPServices::Run(*t.Game).Instance.Get(), &gp);
  EXPECT_EQ(Calls("sign_in").size(), 1u) << "one sign-in at start";
}

// Two engines run side by side with opposite answers, so an instance or a connection flag shared
// between games would show up in one of them.
TEST_F(GPServicesTest, EachGameHasItsOwnGateway) {
  TestEngine other{RegisterGameScripts, true};
  EXPECT_FALSE(GPServices::Run(*other.Game).Instance) << "none before it is created";
  GPServices& here = Boot();
  GPServices& there = ::Boot(other, Answer::Decline);
  EXPECT_NE(&here, &there);
  t.Frames(kLatencyFrames);
  other.Frames(kLatencyFrames);
  EXPECT_TRUE(here.ConnectedToGoogle);
  EXPECT_FALSE(there.ConnectedToGoogle);
  EXPECT_EQ(GPServices::Run(*t.Game).Instance.Get(), &here);
  EXPECT_EQ(GPServices::Run(*other.Game).Instance.Get(), &there);
}

TEST_F(GPServicesTest, APlayedTimeAlreadyKeptIsLeftAsItIs) {
  // Stored before Boot(), because the gateway writes its starting 0 as it starts, and only where
  // no value is kept yet.
  t.Profile->SetInt("TimePlayed", 4321);
  Boot();
  EXPECT_EQ(t.Profile->GetInt("TimePlayed"), 4321);
}

TEST(GPServicesSignInTest, AFailedSignInLeavesTheGameDisconnectedAndDropsScores) {
  // Each answer needs an engine of its own, as the sign-in at start happens once per game; hence a
  // plain test without the fixture.
  for (Answer a : {Answer::Decline, Answer::Offline}) {
    TestEngine t{RegisterGameScripts, true};
    GPServices& gp = Boot(t, a);
    t.Frames(kLatencyFrames);
    EXPECT_FALSE(gp.ConnectedToGoogle);
    EXPECT_EQ(t.Game->GetGames().GetPopupPosition(), GamesService::PopupPosition::Top);
    gp.ReportToLeaderboard(0, 500);
    // Waits a full answer time, so that a report sent late would be seen too.
    t.Frames(kLatencyFrames);
    EXPECT_TRUE(Calls(t, "report_score").empty()) << "dropped, not queued";
    // Thirteen frames in, the game is at scene 3, the loading screen, which comes before the menu
    // at index 1.
    EXPECT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 3) << "the game goes on to the menu";
  }
}

TEST_F(GPServicesTest, TheLeaderboardButtonSignsInAgainThenShowsAndEnablesScores) {
  GPServices& gp = Boot(Answer::Decline);
  t.Frames(kLatencyFrames);
  Games().SetSignInAnswer(Answer::Accept);  // this time the player says yes
  gp.ShowGPLeaderboardUI();
  // One sign-in from the start and one from the button. The screen opens only when the second is
  // answered, so it is still closed on the next line.
  EXPECT_EQ(Calls("sign_in").size(), 2u);
  EXPECT_FALSE(Games().ScreenOpen());
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(gp.ConnectedToGoogle);
  EXPECT_EQ(Games().GetPopupPosition(), GamesService::PopupPosition::Bottom);
  ASSERT_TRUE(Games().ScreenOpen());
  EXPECT_EQ(Games().Screen()->FindChild("Panel/Title")->GetComponent<Text>()->Value,
            "Extreme high scores");
  gp.ReportToLeaderboard(0, 1234);
  // No frame passes between the report and this check: once connected, the call goes out at once
  // and the score is already in the database.
  ASSERT_EQ(Calls("report_score").size(), 1u);
  EXPECT_EQ(Calls("report_score")[0]["id"], gp.Leaderboards[0]);
  EXPECT_EQ(Calls("report_score")[0]["value"], 1234);
  EXPECT_EQ(Games().Database().BestScore(gp.Leaderboards[0]), 1234);

  Games().CloseScreen();
  gp.ShowGPLeaderboardUI();
  EXPECT_EQ(Calls("sign_in").size(), 2u) << "connected: straight to the screen";
  EXPECT_TRUE(Games().ScreenOpen());
}

// Two states are kept apart here: the service's own signed-in state, which the achievement button
// changes, and the gateway's ConnectedToGoogle, which only the start and the leaderboard button
// set. Scores and the pop-up position follow the second.
TEST_F(GPServicesTest, TheAchievementButtonSignsInButLeavesTheGameDisconnected) {
  GPServices& gp = Boot(Answer::Decline);
  t.Frames(kLatencyFrames);
  Games().SetSignInAnswer(Answer::Accept);
  gp.ShowGPAchievmentUI();
  t.Frames(kLatencyFrames);
  ASSERT_TRUE(Games().ScreenOpen());
  EXPECT_EQ(Games().Screen()->FindChild("Panel/Title")->GetComponent<Text>()->Value,
            "Achievements");
  // Each achievement, then how it is earned.
  auto row = [&](int i) {
    // Each achievement takes two rows, so number i from zero has its name in row 2i and its
    // description in row 2i + 1: the fifth, Master, is in rows 8 and 9.
    return Games()
        .Screen()
        ->FindChild("Panel/Row" + std::to_string(i))
        ->GetComponent<Text>()
        ->Value;
  };
  EXPECT_EQ(row(0), "Rookie   Locked");
  EXPECT_EQ(row(1), "      Destroy a boss");
  EXPECT_EQ(row(8), "Master   Locked");
  EXPECT_EQ(row(9), "      Destroy a boss on Extreme level 10");
  EXPECT_TRUE(Games().IsSignedIn());
  EXPECT_FALSE(gp.ConnectedToGoogle);
  EXPECT_EQ(Games().GetPopupPosition(), GamesService::PopupPosition::Top);
  gp.ReportToLeaderboard(0, 99);
  EXPECT_TRUE(Calls("report_score").empty()) << "scores stay off until the leaderboard button";

  gp.ShowGPAchievmentUI();
  EXPECT_EQ(Calls("sign_in").size(), 2u) << "signed in: straight to the screen";
  gp.ShowGPLeaderboardUI();
  // The button goes by ConnectedToGoogle, still false, and not by the service's state, so it signs
  // in a third time.
  EXPECT_EQ(Calls("sign_in").size(), 3u) << "the leaderboard button authenticates again";
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(gp.ConnectedToGoogle);
  EXPECT_EQ(Games().Screen()->FindChild("Panel/Title")->GetComponent<Text>()->Value,
            "Extreme high scores");
}

TEST_F(GPServicesTest, AnAchievementWhileSignedOutIsSentOnlyAfterASuccessfulSignIn) {
  GPServices& gp = Boot(Answer::Decline);
  t.Frames(kLatencyFrames);
  gp.ReportAchievement(0);
  EXPECT_EQ(Calls("sign_in").size(), 2u);
  // The report hangs on the answer to its own sign-in, so the check has to wait for that answer
  // before an empty list means anything.
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(Calls("report_achievement").empty()) << "the sign-in failed: nothing sent";

  Games().SetSignInAnswer(Answer::Accept);
  // A player who has played here before, so that the welcome comes first.
  Games().Database().AddScore(gp.Leaderboards[0], 5, "2026-01-01T00:00:00Z");
  gp.ReportAchievement(0);
  t.Frames(kLatencyFrames);
  ASSERT_EQ(Calls("report_achievement").size(), 1u);
  EXPECT_EQ(Calls("report_achievement")[0]["id"], gp.Achievements[0]);
  EXPECT_EQ(Calls("report_achievement")[0]["value"], 100);
  EXPECT_FALSE(gp.ConnectedToGoogle);
  // The first wait brought the sign-in's answer and sent the report; this second one brings the
  // report's own answer, after which the achievement is unlocked.
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(Games().Database().FindAchievement(gp.Achievements[0])->UnlockedAt);
  EXPECT_EQ(Games().PopupText(), "Welcome back") << "the unlock notice waits its turn";
  // Notices are shown one after another, so two seconds are played for the welcome to make way for
  // the unlock.
  t.Frames(120);
  EXPECT_EQ(Games().PopupText(), "Achievement unlocked: Rookie");
}

TEST_F(GPServicesTest, TheBattleStartReportsEveryEarnedAchievementWhileSignedIn) {
  // The profile keys count from 1 and the gateway's slots from 0: Achievement1 is slot 0 and
  // Achievement3 is slot 2.
  t.Profile->SetInt("Achievement1", 1);
  t.Profile->SetInt("Achievement3", 1);
  t.Profile->SetInt("Achievement4", 2);  // only 1 means earned
  GPServices& gp = Boot();
  gp.ReportEarnedAchievements();
  EXPECT_TRUE(Calls("report_achievement").empty()) << "not signed in yet";
  t.Frames(kLatencyFrames);
  gp.ReportEarnedAchievements();
  auto reports = Calls("report_achievement");
  // Two and not four: the call made before the sign-in was answered is dropped, not kept for
  // later.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0]["id"], gp.Achievements[0]);
  EXPECT_EQ(reports[1]["id"], gp.Achievements[2]);

  // A slot past the five identifiers is logged and sends nothing, so the count of reports stays at
  // two.
  gp.ReportAchievement(7);
  EXPECT_TRUE(
      t.Game->GetLog().HasLine("CW: GPServices: ReportAchievement() has no identifier in slot 7"));
  EXPECT_EQ(Calls("report_achievement").size(), 2u);
}

namespace {

// A headless run in a fresh data folder, with what its trace says of the service and scenes.
struct HeadlessRun {
  int Code;
  std::string Err;
  std::vector<nlohmann::json> Games;
  std::vector<int> Scenes;
};

HeadlessRun RunHeadless(const std::string& flags, const fs::path& dir) {
  // Empties the folder first, so each run starts without saved data. Whatever a case wants to know
  // about the files of one run it has to check before the next run in the same folder.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path trace = dir / "trace.jsonl";
  RunResult run =
      RunGame("--headless --data-dir " + dir.string() + " --trace " + trace.string() + " " + flags);
  HeadlessRun r{run.Code, run.Err, {}, {}};
  // A run refused for its flags may leave no trace; reading then yields no lines and both lists
  // stay empty, while the exit code and error text are still returned.
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The trace holds one JSON object a line. A broken line throws here and fails the case.
    auto j = nlohmann::json::parse(line);
    if (j["event"] == "games_service") r.Games.push_back(j);
    if (j["event"] == "scene") r.Scenes.push_back(j["index"]);
  }
  return r;
}

}  // namespace

TEST(GPServicesRunTest, AHeadlessRunSignsInAndKeepsTheServiceInTheDataFolder) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gp-run-accept";
  HeadlessRun r = RunHeadless("--seconds 2", dir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  ASSERT_GE(r.Games.size(), 2u);
  EXPECT_EQ(r.Games[0]["call"], "sign_in");
  EXPECT_EQ(r.Games[1]["call"], "answer");
  EXPECT_EQ(r.Games[1]["of"], "sign_in");
  EXPECT_EQ(r.Games[1]["ok"], true);
  // The answer comes in a later frame than the request, so code that expects it at once would be
  // wrong in a real run as well.
  EXPECT_GT(r.Games[1]["frame"].get<int>(), r.Games[0]["frame"].get<int>());
  EXPECT_TRUE(fs::exists(dir / "games-service" / "games.db"));
  EXPECT_NO_THROW(GamesDatabase::Open(dir / "games-service" / "games.db"));
}

TEST(GPServicesRunTest, ADeclinedSignInAnswersFalseAndTheGamePlaysOn) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gp-run-decline";
  const fs::path elsewhere = fs::path(::testing::TempDir()) / "gp-run-decline-games";
  // RunHeadless() clears only its own data folder, and a database left here by an earlier run
  // would satisfy the check below.
  fs::remove_all(elsewhere);
  HeadlessRun r =
      RunHeadless("--seconds 5 --games-service decline --games-dir " + elsewhere.string(), dir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  ASSERT_EQ(r.Games.size(), 2u);
  EXPECT_EQ(r.Games[1]["ok"], false);
  EXPECT_EQ(r.Games[1]["status"], "canceled");
  EXPECT_EQ(r.Scenes, (std::vector<int>{0, 3, 1})) << "on to the menu all the same";
  EXPECT_TRUE(fs::exists(elsewhere / "games.db"));
  // With a folder of its own the service leaves nothing in the data folder. This has to be checked
  // before the offline run, which empties that folder.
  EXPECT_FALSE(fs::exists(dir / "games-service"));

  // Twenty frames are enough, as the answer is due after six.
  HeadlessRun offline = RunHeadless("--frames 20 --games-service offline", dir);
  ASSERT_EQ(offline.Code, 0) << offline.Err;
  ASSERT_EQ(offline.Games.size(), 2u);
  EXPECT_EQ(offline.Games[1]["status"], "network_error");
}

TEST(GPServicesRunTest, ABadGamesServiceFlagIsRefusedWithExitCodeTwo) {
  const fs::path dir = fs::path(::testing::TempDir()) / "gp-run-bad";
  // An unknown value, a missing value and an empty folder. The flags go last on the command line,
  // so the second one really has nothing after it.
  for (const char* flags : {"--games-service maybe", "--games-service", "--games-dir \"\""}) {
    HeadlessRun r = RunHeadless(flags, dir);
    EXPECT_EQ(r.Code, 2) << flags;
    // Searching backwards from position 0 can match only there, so this asks whether the error
    // text begins with the prefix.
    EXPECT_EQ(r.Err.rfind("roadgunner: --games-", 0), 0u) << flags << ": " << r.Err;
  }
}

TEST_F(GPServicesTest, TheMenusButtonsOpenTheServiceScreensOverTheGame) {
  Boot();
  // Stops in the first frame of the menu; the limit of 400 keeps a game that does not get there
  // from hanging the test, and the check below then fails.
  for (int i = 0; i < 400 && t.Game->GetScenes().ActiveBuildIndex() != 1; ++i) t.Frames(1);
  ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), 1);
  auto tap = [&](const std::string& path) {
    // An assertion in here ends only the tap, not the whole test, so after a missing button the
    // checks that follow still run.
    SceneObject* o = t.Find(path);
    ASSERT_TRUE(o) << path;
    Vector2 at = o->GetComponent<RectLayout>()->ScreenRect().Center();
    t.Game->GetInput().SetPointer(true, at);
    // Press and release need a frame each, or the game would not see the pointer go down and up
    // again.
    t.Frames(1);
    t.Game->GetInput().SetPointer(false, at);
    t.Frames(1);
  };
  tap("Canvas/TopBar/LeaderboardButton");
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(Games().ScreenOpen());
  EXPECT_EQ(Calls("show_leaderboard").size(), 1u);
  // The first screen lies over the menu, so it is closed and a frame is played before the next
  // button is tapped.
  Games().CloseScreen();
  t.Frames(1);
  tap("Canvas/TopBar/AchievementsButton");
  t.Frames(kLatencyFrames);
  EXPECT_TRUE(Games().ScreenOpen());
  EXPECT_EQ(Calls("show_achievements").size(), 1u);
}
