// The end of a battle: what a boss's death and the car's destruction write, report and open.
#include <gtest/gtest.h>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "GamesService.h"
#include "Log.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "Text.h"
#include "battle/Level.h"
#include "enemies/EnemyBike.h"
#include "services/LoadingScreenManager.h"

namespace {

// A run from the preloader to the menu, signed in, then into a battle as the level select does.
class Outcome {
 public:
  // Mode and level go into the profile once scene 1 is up and before the battle is requested, so
  // the battle starts with them. The before callback runs last of the writes and can add to or
  // replace them; an empty callback is skipped. One more frame runs after scene 2 becomes active,
  // so the battle has taken a step when the test body begins.
  Outcome(int mode, int level, const std::function<void(ProfileStore&)>& before = {}) {
    t.Game->GetScenes().LoadScene(0);
    RunUntilScene(1);
    t.Profile->SetInt("GameMode", mode);
    t.Profile->SetInt("CurentLevel", level);
    if (before) before(*t.Profile);
    LoadingScreenManager::LoadScene(t.Game->GetScenes(), 2);
    RunUntilScene(2);
    t.Frames(1);
  }
  void RunUntilScene(int index) {
    // The limit of 1000 frames turns a scene that never opens into a failure instead of a hang. A
    // failed ASSERT returns from this helper only, so the constructor carries on with the failure
    // recorded.
    for (int i = 0; i < 1000 && t.Game->GetScenes().ActiveBuildIndex() != index; ++i) t.Frames(1);
    ASSERT_EQ(t.Game->GetScenes().ActiveBuildIndex(), index);
  }
  // The boss's death as the boss reports it, once the wave is under way.
  void KillBoss() {
    for (int i = 0; i < 300 && BattleOf(t).Interlude(); ++i) t.Frames(1);
    // The count is taken after the interlude and before the phase changes, so reports from the
    // battle's start stay out of NewReports.
    reportsBefore = Calls("report_achievement").size();
    // Writing the phase by hand skips the boss fight; the single frame after it is where the game
    // settles the victory.
    BattleOf(t).Phase = BattlePhase::BossDown;
    t.Frames(1);
  }
  // Gives copies of the traced service calls of one name, in the order the trace holds them, so
  // element 0 is the earliest.
  std::vector<nlohmann::json> Calls(const std::string& call) {
    std::vector<nlohmann::json> out;
    for (auto& e : t.Game->GetTrace().Events("games_service"))
      if (e["call"] == call) out.push_back(e);
    return out;
  }
  int Flag(int index) {
    // The record is single digits separated by bars, so flag n sits at character 2n: flag 12 is
    // character 24. at() throws on a record that is too short instead of reading past its end.
    std::string levels = t.Profile->GetString("UnlockedLevels");
    return levels.at(static_cast<size_t>(index) * 2) - '0';
  }
  int FlagsSet() {
    std::string levels = t.Profile->GetString("UnlockedLevels");
    // Counting the character 1 works because an entry is one digit. A count of 1 together with
    // Flag(n) == 1 proves that no other flag was set.
    return static_cast<int>(std::count(levels.begin(), levels.end(), '1'));
  }
  int Get(const char* key) { return t.Profile->GetInt(key); }
  // Achievement reports since the boss died (the battle's start reports the earned ones again).
  size_t NewReports() { return Calls("report_achievement").size() - reportsBefore; }
  // Zero until KillBoss runs, so NewReports means something only after it.
  size_t reportsBefore = 0;

  // The engine belongs to the Outcome, so a table test that makes one Outcome per row also starts
  // each row with a new engine.
  TestEngine t{RegisterGameScripts, true};
};

}  // namespace

TEST(OutcomeTest, WinningMediumLevelThreeMarksItAndReturnsToTheMenuAfterThreeSeconds) {
  // With the first-boss achievement already earned, this win has nothing to report.
  Outcome o(1, 3, [](ProfileStore& p) { p.SetInt("Achievement1", 1); });
  o.KillBoss();
  // Flags run ten to a mode: mode 1, level 3 is 1 * 10 + 3 - 1 = 12.
  EXPECT_EQ(o.Flag(12), 1);
  EXPECT_EQ(o.FlagsSet(), 1);
  // Level 3 is not the mode's last, so the selected mode stays as it was.
  EXPECT_EQ(o.Get("GameMode"), 1);
  EXPECT_FALSE(o.t.Find("Canvas/BossHealthImage"));
  auto outcome = o.t.Game->GetTrace().Events("outcome");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_EQ(outcome[0]["result"], "victory");
  EXPECT_EQ(o.t.Game->GetTrace().Events("level_won")[0]["index"], 12);
  EXPECT_EQ(o.NewReports(), 0u) << "the first boss was beaten long ago";
  // Paused, the countdown waits.
  o.t.Game->SetTimeScale(0.0f);
  // 400 frames are more than twice the countdown, so a timer that ignored the time scale would
  // have left the battle by now.
  o.t.Frames(400);
  EXPECT_EQ(o.t.Game->GetScenes().ActiveBuildIndex(), 2);
  o.t.Game->SetTimeScale(1.0f);
  // Three seconds are about 180 frames: 175 stop just short of the change of scene and the ten
  // below go past it.
  o.t.Frames(175);
  EXPECT_EQ(o.t.Game->GetScenes().ActiveBuildIndex(), 2) << "\"Victory!\" stays for 3 s";
  EXPECT_EQ(o.t.Find("Canvas/InfoText")->GetComponent<Text>()->Value, "Victory!");
  o.t.Frames(10);
  EXPECT_EQ(o.t.Game->GetScenes().ActiveBuildIndex(), 3);
  EXPECT_EQ(o.Get("RateGameCounter"), 1);
}

// A damaged or hostile profile may hold anything: a counter at its top stays there.
TEST(OutcomeTest, TheRateCounterStopsAtItsTop) {
  // The first value has room for one more step and must reach the top; the second has none and
  // must not wrap to a negative number. Both rows therefore expect INT32_MAX.
  for (int32_t counter : {INT32_MAX - 1, INT32_MAX}) {
    Outcome o(0, 2, [&](ProfileStore& p) { p.SetInt("RateGameCounter", counter); });
    o.KillBoss();
    // 200 frames outlast the countdown, so the victory has been counted and the menu is open.
    o.t.Frames(200);
    EXPECT_EQ(o.t.Game->GetScenes().ActiveBuildIndex(), 3);
    EXPECT_EQ(o.Get("RateGameCounter"), INT32_MAX) << counter;
  }
}

TEST(OutcomeTest, LevelTenOpensTheNextModeAndEarnsItsAchievementOnce) {
  struct Case {
    int Mode;
    bool AlreadyWon;
    // Level 10 is the last of its ten flags: mode * 10 + 9, so 9 for mode 0 and 29 for mode 2.
    int Flag;
    int NextMode;
    int UnlockedModes;
    size_t Reports;
  };
  // The first boss ever (slot 0) and the mode's level 10 (slot m + 1); a second win adds nothing.
  for (Case c :
       {Case{0, false, 9, 1, 1, 2}, Case{0, true, 9, 1, 1, 0}, Case{2, false, 29, 3, 3, 2}}) {
    Outcome o(c.Mode, 10, [&](ProfileStore& p) {
      // Rows for a first win keep the profile without achievements, so they expect both reports.
      if (!c.AlreadyWon) return;
      p.SetInt("Achievement1", 1);
      p.SetInt("Achievement2", 1);
      // Two is more than a win in mode 0 unlocks, so the check below also shows that a repeated
      // win does not lower the value.
      p.SetInt("UnlockedGameModes", 2);
    });
    o.KillBoss();
    SCOPED_TRACE("mode " + std::to_string(c.Mode) + (c.AlreadyWon ? ", again" : ""));
    EXPECT_EQ(o.Flag(c.Flag), 1);
    EXPECT_EQ(o.FlagsSet(), 1);
    EXPECT_EQ(o.Get("GameMode"), c.NextMode);
    EXPECT_EQ(o.Get("UnlockedGameModes"), c.AlreadyWon ? 2 : c.UnlockedModes);
    // Keys count from 1 and slots from 0, so slot m + 1 is stored under m + 2: Achievement2 for
    // mode 0, Achievement4 for mode 2.
    EXPECT_EQ(o.Get(("Achievement" + std::to_string(c.Mode + 2)).c_str()), 1);
    EXPECT_EQ(o.NewReports(), c.Reports);
    // 170 frames stay inside the three seconds. The one wave event expected is that of the
    // battle's start.
    o.t.Frames(170);
    EXPECT_EQ(o.t.Game->GetTrace().Events("wave").size(), 1u) << "no wave during the countdown";
  }
}

TEST(OutcomeTest, ABossInExtremeStartsTheNextWave) {
  Outcome o(3, 1, [](ProfileStore& p) { p.SetInt("Achievement1", 1); });
  // Set before the boss dies, because the next wave counts on from it: 2 becomes 3. The trace
  // still holds the opening wave as element 0, so the new one is element 1.
  BattleOf(o.t).WaveNumber = 2;
  o.KillBoss();
  auto waves = o.t.Game->GetTrace().Events("wave");
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[1]["number"], 3);
  EXPECT_EQ(waves[1]["bikes"], 30);
  // In this mode a boss's death ends no level: no flag is written and no outcome is traced.
  EXPECT_EQ(o.FlagsSet(), 0);
  EXPECT_TRUE(o.t.Game->GetTrace().Events("outcome").empty());
}

TEST(OutcomeTest, DyingReportsTheExtremeScoreOnlyAndSettlesTheSpecialLevel) {
  struct Case {
    int Mode;
    int Special;
    // The profile key that must read 1 after the defeat, or null where no special level was
    // played.
    const char* CompleteKey;
    size_t ScoreReports;
  };
  for (Case c : {Case{3, 0, nullptr, 1}, Case{2, 1, "SpecialLevelHardComplete", 0},
                 Case{0, 0, nullptr, 0}}) {
    Outcome o(c.Mode, c.Mode == 3 ? 1 : 4,
              [&](ProfileStore& p) { p.SetInt("SpecialLevel", c.Special); });
    SCOPED_TRACE("mode " + std::to_string(c.Mode));
    EXPECT_EQ(o.t.Find("Canvas")->FindChild("SpecialLevelBadge")->ActiveSelf(), c.Special == 1)
        << "the battle says that it is the day's special level";
    BattleOf(o.t).WaveNumber = 7;
    BattleOf(o.t).Score = 345;
    // Health at zero is all the game needs; the next frame finds it and ends the battle.
    BattleOf(o.t).HealthCurrent = 0.0f;
    o.t.Frames(1);
    EXPECT_TRUE(BattleOf(o.t).Dead);
    EXPECT_FALSE(o.t.Find("PlayerCar")) << "the car is hidden";
    auto scores = o.Calls("report_score");
    ASSERT_EQ(scores.size(), c.ScoreReports);
    // The guard keeps the rows that expect no report from reading element 0 of an empty vector.
    if (c.ScoreReports) {
      EXPECT_EQ(scores[0]["value"], 345);
    }
    EXPECT_EQ(o.t.Game->GetTrace().Events("outcome")[0]["result"], "game_over");
    o.t.Frames(200);
    EXPECT_EQ(o.Calls("report_score").size(), c.ScoreReports) << "once per battle";
    EXPECT_EQ(o.t.Game->GetScenes().ActiveBuildIndex(), 3);
    // Only the special row started at 1, so there this shows the mark being cleared; the others
    // show that it stays 0.
    EXPECT_EQ(o.Get("SpecialLevel"), 0);
    // Losing settles the special level too: the hard one counts as complete although the car was
    // destroyed.
    if (c.CompleteKey) {
      EXPECT_EQ(o.Get(c.CompleteKey), 1);
    }
    EXPECT_EQ(o.Get("RateGameCounter"), 0) << "only victories count";
    EXPECT_EQ(o.FlagsSet(), 0);
  }
}

TEST(OutcomeTest, TheWonLevelRecordLoadsAndSavesAllThirtyOneFlags) {
  // A record with four entries, one of them not a digit. Load reads the x and the 27 missing
  // entries as 0, and Save then writes the full length of 31.
  Outcome o(0, 1, [](ProfileStore& p) { p.SetString("UnlockedLevels", "1|0|x|1"); });
  Level* level = o.t.Find("Level")->GetComponent<Level>();
  level->CheckAndSetUnlockedLevels("Load");
  level->CheckAndSetUnlockedLevels("Save");
  EXPECT_EQ(o.t.Profile->GetString("UnlockedLevels"),
            "1|0|0|1|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
  // An action other than the two above is answered with a log line.
  level->CheckAndSetUnlockedLevels("Store");
  EXPECT_TRUE(
      o.t.Game->GetLog().HasLine("CW: Level: CheckAndSetUnlockedLevels(string action) FAIL"));
}

TEST(OutcomeTest, TheLogRecordsEachBattlesStartAndResultWithItsLength) {
  struct Case {
    int Mode;
    int Level;
    bool Win;
    // The start line names the level, or the wave in Extreme. Result is only the beginning of the
    // end line, up to where the length follows.
    const char* Started;
    const char* Result;
  };
  for (Case c : {Case{1, 3, true, "battle: started, mode Medium, level 3",
                      "battle: victory, mode Medium, level 3, score 12, "},
                 Case{3, 1, false, "battle: started, mode Extreme, wave 1",
                      "battle: game over, mode Extreme, wave 7, score 345, "}}) {
    Outcome o(c.Mode, c.Level);
    SCOPED_TRACE(c.Result);
    EXPECT_TRUE(o.t.Game->GetLog().HasLine(c.Started));
    // 120 frames are two seconds of battle, which gives the lower bound on the length checked
    // below.
    o.t.Frames(120);
    if (c.Win) {
      BattleOf(o.t).Score = 12;
      o.KillBoss();
    } else {
      BattleOf(o.t).WaveNumber = 7;
      BattleOf(o.t).Score = 345;
      BattleOf(o.t).HealthCurrent = 0.0f;
      o.t.Frames(1);
    }
    // Keeps the lines that begin with the battle prefix but are not start lines; rfind with
    // position 0 is a prefix test. Exactly one must remain, so a result logged twice fails.
    std::vector<std::string> results;
    for (const Log::Line& l : o.t.Game->GetLog().Captured())
      if (l.Text.rfind("battle: ", 0) == 0 && l.Text.rfind("battle: started", 0) != 0)
        results.push_back(l.Text);
    ASSERT_EQ(results.size(), 1u);
    const std::string& line = results[0];
    ASSERT_EQ(line.rfind(c.Result, 0), 0u) << line;
    // Game time since the start: the frames run here, at least two seconds.
    const double seconds = std::stod(line.substr(std::string(c.Result).size()));
    EXPECT_GE(seconds, 2.0) << line;
    EXPECT_LT(seconds, 20.0) << line;
    EXPECT_EQ(line.substr(line.size() - 2), " s");
  }
}

TEST(OutcomeTest, FromTheCarsDestructionOnTheScoreOnScreenIsTheReportedOne) {
  Outcome o(3, 1);
  // The wave's first bikes, on screen where shots reach them.
  std::vector<SceneObject*> bikes;
  // The list is rebuilt on each frame, so it never holds a pointer to a bike that has gone since.
  // The loop ends as soon as two bikes are below y = 4, or after 1200 frames.
  for (int i = 0; i < 1200 && bikes.size() < 2; ++i) {
    o.t.Frames(1);
    bikes.clear();
    for (SceneObject* b : o.t.Game->GetWorld().FindObjectsWithTag("Enemy"))
      if (b->GetTransform().Position().y < 4.0f) bikes.push_back(b);
  }
  ASSERT_EQ(bikes.size(), 2u);
  BattleOf(o.t).Score = 40;
  BattleOf(o.t).HealthCurrent = 0.0f;
  o.t.Frames(1);
  ASSERT_EQ(o.Calls("report_score").at(0)["value"], 40);
  // Shots still in flight finish both bikes off.
  for (SceneObject* b : bikes)
    for (int hit = 0; hit < 20; ++hit) b->GetComponent<EnemyBike>()->Damage(0);
  o.t.Frames(2);
  // The kills are counted first, since an unchanged score would prove nothing if the bikes had
  // survived.
  size_t killed = 0;
  for (const auto& e : o.t.Game->GetTrace().Events("bike"))
    if (e.value("action", "") == "killed") ++killed;
  EXPECT_EQ(killed, 2u);
  EXPECT_EQ(BattleOf(o.t).Score, 40);
  EXPECT_EQ(o.t.Find("Canvas/TopBar/ScoreText")->GetComponent<Text>()->Value, "40");
}

TEST(OutcomeTest, TheCountdownsShowWhatTheBattleGave) {
  struct Case {
    int Mode;
    int Level;
    bool Win;
    const char* Lines;
  };
  // The gains are differences from the battle's start: 540 - 500 coins and 5 - 3 gems. Only the
  // win adds the line about the next level.
  for (Case c : {Case{0, 1, true, "+40 coins\n+2 gems\nScore 9\nLevel 2 open"},
                 Case{0, 1, false, "+40 coins\n+2 gems\nScore 9"},
                 Case{3, 1, false, "+40 coins\n+2 gems\nScore 9"}}) {
    SCOPED_TRACE(c.Lines);
    Outcome o(c.Mode, c.Level, [](ProfileStore& p) {
      p.SetInt("Currency", 500);
      p.SetInt("Gems", 3);
    });
    // The panel starts inactive, so it is fetched with FindChild, which also reaches inactive
    // children.
    SceneObject* panel = o.t.Find("Canvas")->FindChild("EarnedPanel");
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->ActiveSelf());
    // Pick-ups during the fight.
    o.t.Profile->SetInt("Currency", 540);
    o.t.Profile->SetInt("Gems", 5);
    BattleOf(o.t).Score = 9;
    if (c.Win) {
      o.KillBoss();
    } else {
      BattleOf(o.t).HealthCurrent = 0.0f;
      o.t.Frames(1);
    }
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(panel->FindChild("EarnedText")->GetComponent<Text>()->Value, c.Lines);
    // Short of the three seconds, so the battle scene and the panel pointer still exist.
    o.t.Frames(170);
    EXPECT_TRUE(panel->ActiveSelf()) << "for the whole countdown";
  }
}
