// The battle director on the real battle scene: intros, waves, bike limits, roads, health bar,
// counters and the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "Image.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "Text.h"

namespace {

// The game's log text for a mode and wave that have no bike limit. HasLine looks for it as it
// stands, and the repeat test takes it as a prefix because the log adds a count behind it, so the
// wording here must follow the game's to the letter.
const char* kBikeLimitLine =
    "CW: Level: BikesAllowedInPlay() FAILED to set tempbikesinplayallowed!";

// Opens the battle scene for one mode and level and plays it frame by frame with no player. Step
// stands in for the player by taking bikes away at a chosen age, while the readers below look at
// the trace, the scene's texts and the battle state. The wait loops in the tests carry a frame
// cap, so a battle that stalls fails an expectation and does not hang.
class Battle {
 public:
  // The player's car is put aside so that no shot or ram changes the count of bikes.
  Battle(int mode, int level) {
    // Both keys are written before the load, because the battle takes its mode and first wave from
    // the profile as it opens. They go in unclamped, which the test of out-of-range values relies
    // on.
    t.Profile->SetInt("GameMode", mode);
    t.Profile->SetInt("CurentLevel", level);
    t.Game->GetScenes().LoadScene(2);
    t.Frames(1);
    // ADD_FAILURE is used because a fatal assertion returns from its function, which a constructor
    // does not allow. The captured log goes into the message, since the reason for a scene that
    // will not open is most likely there.
    if (!t.Find("Level")) {
      std::string log;
      for (const auto& line : t.Game->GetLog().Captured()) log += line.Text + "\n";
      ADD_FAILURE() << "the battle scene did not open:\n" << log;
    }
    if (SceneObject* car = t.Find("PlayerCar")) car->SetActive(false);
  }

  // One frame; then every bike older than `lifeFrames` leaves, as one riding off would.
  void Step(int64_t lifeFrames) {
    // The frame runs first, so a bike summoned in it is recorded in the same step with an age of
    // 0. With `lifeFrames` 0 it leaves at once, with 1 on the next step, with 90 after 1.5 s, and
    // with 100000 it outlasts the test.
    t.Frames(1);
    const int64_t now = t.Game->GetTime().FrameCount;
    // The search finds each living bike again on every frame. Only a bike not yet listed is added,
    // so its birth frame stays the one at which it was first seen.
    for (SceneObject* o : t.Game->GetWorld().FindObjectsWithTag("Enemy"))
      if (std::none_of(bikes_.begin(), bikes_.end(),
                       [&](const Bike& b) { return b.Ref == o->Ref(); }))
        bikes_.push_back({o->Ref(), now});
    for (Bike& b : bikes_) {
      // A bike the game removed itself has an empty reference and is passed over. For one removed
      // here the count is lowered by hand, which is what frees a place under the director's limit.
      if (!b.Ref || now - b.Born < lifeFrames) continue;
      t.Game->GetWorld().Destroy(*b.Ref.Get());
      BattleOf(t).BikesInPlay -= 1.0f;
    }
    // An entry goes once its reference is empty. One that stayed with a live reference would be
    // destroyed and counted off again on the next step.
    std::erase_if(bikes_, [](const Bike& b) { return !b.Ref; });
  }
  // Counts the objects in the world, not the director's BikesInPlay, so that a test can hold the
  // two against each other.
  int BikesAlive() const {
    return static_cast<int>(t.Game->GetWorld().FindObjectsWithTag("Enemy").size());
  }

  // The names come in the order they were traced with repeats kept, so a test can compare the
  // whole course of a battle with one list.
  std::vector<std::string> Phases() const {
    std::vector<std::string> out;
    for (const auto& e : t.Game->GetTrace().Events("phase")) out.push_back(e["name"]);
    return out;
  }
  // True from the `count`-th time the phase is traced and true from then on, which makes it fit to
  // end a wait loop. Waiting for the second "wave_intro" is how the tests find the start of wave
  // 2.
  bool HasPhase(const std::string& name, size_t count = 1) const {
    auto p = Phases();
    return static_cast<size_t>(std::count(p.begin(), p.end(), name)) >= count;
  }
  // The centre text and its foreground copy; empty while hidden.
  std::pair<std::string, std::string> Info() {
    SceneObject* info = t.Find("Canvas/InfoText");
    if (!info) return {};
    // Returned as a pair so that a single comparison also proves that the foreground copy keeps
    // step with the text.
    return {info->GetComponent<Text>()->Value,
            info->FindChild("NextWaveForeground")->GetComponent<Text>()->Value};
  }
  std::string Road() { return t.Find("Road")->GetComponent<SpriteRenderer>()->Material->Name; }
  Image* HealthBar() { return t.Find("Canvas/HealthBar/HealthImage")->GetComponent<Image>(); }
  std::string TextOf(const std::string& path) { return t.Find(path)->GetComponent<Text>()->Value; }
  int64_t Frame() const { return t.Game->GetTime().FrameCount; }

  // Declared before `bikes_`, so it is destroyed after it and the references in the list go before
  // the world they point into.
  TestEngine t{RegisterGameScripts, true};

 private:
  // `Ref` turns empty when the object is gone; `Born` is the frame count at which Step first saw
  // the bike.
  struct Bike {
    ObjectRef Ref;
    int64_t Born;
  };
  std::vector<Bike> bikes_;
};

}  // namespace

TEST(LevelTest, EasyLevelOneIntroWaveAndBossIntro) {
  Battle b(0, 1);
  const auto pair = [](const char* s) { return std::make_pair(std::string(s), std::string(s)); };
  EXPECT_EQ(b.Info(), pair("Level\n1"));
  EXPECT_FALSE(b.t.Find("Canvas/BlackOverlay")) << "the cover goes after the first frame";
  EXPECT_FALSE(b.t.Find("Canvas/BossHealthImage"));
  auto waves = b.t.Game->GetTrace().Events("wave");
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(waves[0]["number"], 1);
  EXPECT_EQ(waves[0]["bikes"], 60);

  // The intro: 2 s of "Level 1", no bike.
  const int64_t introStart = b.Frame();
  while (!b.HasPhase("wave") && b.Frame() < 400) {
    EXPECT_EQ(b.Info(), pair("Level\n1"));
    b.Step(90);
  }
  // The intro lasts 120 frames at 60 a second, and the constructor has already played the first of
  // them, so 119 are left.
  EXPECT_NEAR(static_cast<double>(b.Frame() - introStart), 119.0, 1.0);
  EXPECT_EQ(b.Info(), pair("")) << "hidden when the wave starts";
  const int64_t waveStart = b.Frame();

  // The wave: bikes live 1.5 s, so without the limit three would be out at once.
  int mostAlive = 0;
  while (!b.HasPhase("boss_intro") && b.Frame() < 20000) {
    b.Step(90);
    mostAlive = std::max(mostAlive, b.BikesAlive());
    ASSERT_LE(BattleOf(b.t).BikesInPlay, 2.0f);
  }
  // The assertion in the loop shows that the limit of 2 is not passed; this one shows that it is
  // reached, so a wave that sends its bikes too slowly fails as well.
  EXPECT_EQ(mostAlive, 2);
  auto bikes = b.t.Game->GetTrace().Events("bike");
  ASSERT_EQ(bikes.size(), 60u);
  EXPECT_GE(bikes[0]["frame"].get<int64_t>() - waveStart, 179) << "the spawn points open 3 s in";
  // The frame at which each spawn point last gave a bike. A point's first bike has nothing to be
  // measured against, hence the count() test before the lookup: operator[] would put in a 0 and
  // measure from that. Bikes keep 30 frames (0.5 s) between them on the whole road and 180 (3 s)
  // at one point.
  std::map<int, int64_t> lastAt;
  for (size_t i = 0; i < bikes.size(); ++i) {
    const int64_t frame = bikes[i]["frame"];
    const int spawn = bikes[i]["spawn"];
    EXPECT_EQ(bikes[i]["action"], "summoned");
    ASSERT_TRUE(spawn >= 0 && spawn <= 10);
    if (i > 0) {
      EXPECT_GE(frame - bikes[i - 1]["frame"].get<int64_t>(), 30) << "bike " << i;
    }
    if (lastAt.count(spawn)) {
      EXPECT_GE(frame - lastAt[spawn], 180) << "spawn point " << spawn;
    }
    lastAt[spawn] = frame;
  }
  EXPECT_GT(lastAt.size(), 5u) << "the bikes come from all along the road";

  // The boss intro: 2 s of "Boss! 1", then the player's car takes over.
  EXPECT_EQ(b.Info(), pair("Boss!\n1"));
  const int64_t bossIntro = b.Frame();
  while (!b.HasPhase("player_move") && b.Frame() < bossIntro + 400) {
    EXPECT_EQ(b.Info(), pair("Boss!\n1"));
    b.Step(90);
  }
  EXPECT_NEAR(static_cast<double>(b.Frame() - bossIntro), 119.0, 1.0);
  EXPECT_EQ(b.Info(), pair(""));
  EXPECT_TRUE(BattleOf(b.t).InterludeMovePlayer());
  EXPECT_TRUE(BattleOf(b.t).Interlude());
}

// Step(0) takes each bike away in the step that first sees it, so the limit does not hold the wave
// up and the test gets to the boss quickly.
TEST(LevelTest, TheBossEntryAndFightArePhasesOncePerBoss) {
  Battle b(0, 1);
  // Straight to the end of the wave: nothing is left to summon.
  b.Step(0);
  while (!b.HasPhase("wave") && b.Frame() < 400) b.Step(0);
  while (!b.HasPhase("player_move") && b.Frame() < 20000) b.Step(0);
  ASSERT_TRUE(b.HasPhase("player_move"));

  // The car reports its arrival: the boss comes on the director's next frame.
  ReportTo(b.t, BattleReport::PlayerInPosition);
  // The report changes the phase at once, before a frame has run. The director acts on it in the
  // next frame, which is why the same question has the opposite answer after one step.
  EXPECT_TRUE(BattleOf(b.t).InterludePlayerMoved());
  b.Step(0);
  EXPECT_FALSE(BattleOf(b.t).InterludePlayerMoved());
  EXPECT_TRUE(b.t.Find("Canvas/BossHealthImage"));
  EXPECT_EQ(b.t.Game->GetWorld().FindObjectsWithTag("Boss").size(), 1u);
  b.Step(0);
  EXPECT_FALSE(b.HasPhase("boss_fight")) << "the boss holds the interlude until it is in place";

  // The boss in place clears the interlude.
  while (!b.HasPhase("boss_fight") && b.Frame() < 21000) b.Step(0);
  // Half a second more of the fight, so that a phase traced a second time would show up in the
  // list compared below.
  b.t.Frames(30);
  EXPECT_EQ(b.Phases(), (std::vector<std::string>{"wave_intro", "wave", "boss_intro", "player_move",
                                                  "boss_entry", "boss_fight"}));
}

TEST(LevelTest, ExtremeWaveOneIsFollowedByWaveTwoAndOnlyThenTheBoss) {
  Battle b(3, 1);
  const std::string firstRoad = b.Road();
  while (!b.HasPhase("wave_intro", 2) && b.Frame() < 20000) b.Step(1);
  auto waves = b.t.Game->GetTrace().Events("wave");
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[1]["number"], 2);
  EXPECT_EQ(waves[1]["bikes"], 20);
  // Counted over the whole trace: wave 1 gives 10 bikes, and with the 20 of wave 2 the total is 30
  // when the boss is announced.
  EXPECT_EQ(b.t.Game->GetTrace().Events("bike").size(), 10u);
  EXPECT_EQ(BattleOf(b.t).WaveNumber, 2);
  EXPECT_EQ(b.Info().first, "Level\n2");
  EXPECT_NE(b.Road(), firstRoad) << "every Extreme wave changes the road";

  while (!b.HasPhase("boss_intro") && b.Frame() < 40000) b.Step(1);
  EXPECT_EQ(b.t.Game->GetTrace().Events("bike").size(), 30u);
  EXPECT_EQ(b.Phases(),
            (std::vector<std::string>{"wave_intro", "wave", "wave_intro", "wave", "boss_intro"}));
  EXPECT_EQ(b.Info().first, "Boss!\n2");
}

TEST(LevelTest, BikesAllowedInPlayByModeAndWave) {
  struct Case {
    int Mode;
    int Wave;
    int Allowed;
  };
  // In modes 0 to 2 the limit rises at waves 5 and 9 and ends after wave 10. In mode 3 it climbs
  // from 2 to 8 over the waves listed and still holds past 10. A limit of 0 stands for a mode or
  // wave outside the table, where no bike may come and the log line is expected.
  const Case cases[] = {
      {0, 1, 2},  {1, 2, 2},  {2, 3, 2},  {0, 4, 2},  {1, 5, 3}, {2, 6, 3},  {0, 7, 3},
      {1, 8, 3},  {2, 9, 4},  {0, 10, 4}, {1, 11, 0}, {3, 1, 2}, {3, 2, 2},  {3, 3, 3},
      {3, 4, 3},  {3, 5, 4},  {3, 6, 4},  {3, 7, 5},  {3, 8, 5}, {3, 9, 6},  {3, 10, 6},
      {3, 11, 6}, {3, 12, 7}, {3, 13, 7}, {3, 15, 8}, {4, 1, 0}, {-1, 1, 0},
  };
  for (const Case& c : cases) {
    // A battle cannot start outside the modes and levels; the table's far ends are set in play.
    Battle b(std::clamp(c.Mode, 0, 3), std::clamp(c.Wave, 1, 10));
    // Set once the battle is open, since the start would bring a mode such as 4 or -1 back into
    // range. The limit is looked up during play from the profile's mode and the current wave
    // number, so the new values take effect.
    b.t.Profile->SetInt("GameMode", c.Mode);
    BattleOf(b.t).WaveNumber = c.Wave;
    while (!b.HasPhase("wave") && b.Frame() < 400) b.Step(100000);
    // Bikes stay; 12 s is time enough for eight of them with the spawn points blocking.
    float most = 0.0f;
    for (int i = 0; i < 720; ++i) {
      b.Step(100000);
      most = std::max(most, BattleOf(b.t).BikesInPlay);
    }
    EXPECT_EQ(most, static_cast<float>(c.Allowed)) << "mode " << c.Mode << ", wave " << c.Wave;
    // No bike leaves in these 720 frames, so the number alive at the end must equal the highest
    // count. A difference would mean that BikesInPlay and the world have drifted apart.
    EXPECT_EQ(b.BikesAlive(), c.Allowed) << "mode " << c.Mode << ", wave " << c.Wave;
    EXPECT_EQ(b.t.Game->GetLog().HasLine(kBikeLimitLine), c.Allowed == 0)
        << "mode " << c.Mode << ", wave " << c.Wave;
  }
}

TEST(LevelTest, EachLevelHasItsOwnRoadAndExtremeNeverRepeatsOne) {
  for (int level = 1; level <= 10; ++level) {
    // `level % 3` spreads the ten levels over modes 0 to 2 and so keeps clear of Extreme, where
    // the road is drawn: level 3 is played in mode 0, level 4 in mode 1.
    Battle b(level % 3, level);
    EXPECT_EQ(b.Road(), "road" + std::to_string(level - 1)) << "level " << level;
  }

  // Several Extreme battles in one run: wave 2's road always differs from wave 1's.
  Battle b(3, 1);
  std::set<std::string> seen;
  for (int battle = 0; battle < 8; ++battle) {
    if (battle > 0) {
      b.t.Game->GetScenes().LoadScene(2);
      b.t.Frames(1);
      // The scene was loaded again without the constructor, so the new battle's car has to be put
      // aside here.
      b.t.Find("PlayerCar")->SetActive(false);
    }
    // The trace and the frame count run on from battle to battle, so both waits are relative. This
    // battle's first wave is already in the trace, and one event more means wave 2.
    const size_t wavesBefore = b.t.Game->GetTrace().Events("wave").size();
    const std::string first = b.Road();
    const int64_t until = b.Frame() + 5000;
    while (b.t.Game->GetTrace().Events("wave").size() < wavesBefore + 1 && b.Frame() < until)
      b.Step(1);
    EXPECT_NE(b.Road(), first) << "battle " << battle;
    seen.insert(first);
    seen.insert(b.Road());
  }
  EXPECT_GT(seen.size(), 3u) << "the roads are drawn, not cycled between two";
}

TEST(LevelTest, HealthAboveTheMaximumIsCutBackAndTheBarWaitsAFrame) {
  Battle b(0, 1);
  EXPECT_FLOAT_EQ(BattleOf(b.t).HealthMax, 100.0f);
  EXPECT_FLOAT_EQ(BattleOf(b.t).HealthCurrent, 100.0f);
  // The bar is brought to 0.4 first. At a full bar a skipped redraw could not be told from a done
  // one.
  BattleOf(b.t).HealthCurrent = 40.0f;
  b.Step(1);
  EXPECT_FLOAT_EQ(b.HealthBar()->FillAmount, 0.4f);

  BattleOf(b.t).HealthCurrent = 150.0f;  // a health pick-up at 100 of 100
  b.Step(1);
  EXPECT_FLOAT_EQ(BattleOf(b.t).HealthCurrent, 100.0f);
  EXPECT_FLOAT_EQ(b.HealthBar()->FillAmount, 0.4f) << "the bar is not redrawn in that frame";
  b.Step(1);
  EXPECT_FLOAT_EQ(b.HealthBar()->FillAmount, 1.0f);
}

TEST(LevelTest, TheMaximumHealthComesFromTheProfile) {
  // The harness class is not used here, because the health keys too must be in the profile before
  // the scene loads.
  TestEngine t{RegisterGameScripts, true};
  t.Profile->SetInt("Health", 10);
  t.Profile->SetInt("BoostHealth", 1);
  t.Profile->SetInt("CurentLevel", 1);
  t.Game->GetScenes().LoadScene(2);
  t.Frames(1);
  // 100 to start with, 2 for each of the 10 points and 33 for boost level 1: 100 + 20 + 33 = 153.
  EXPECT_FLOAT_EQ(BattleOf(t).HealthMax, 153.0f);
  EXPECT_FLOAT_EQ(BattleOf(t).HealthCurrent, 153.0f);
}

TEST(LevelTest, TheCountersShowTheProfileAndTheScore) {
  Battle b(1, 2);
  b.t.Profile->SetInt("Gems", 7);
  b.t.Profile->SetInt("Currency", 1234);
  BattleOf(b.t).Score = 42;
  b.Step(1);
  EXPECT_EQ(b.TextOf("Canvas/TopBar/GemsText"), "7");
  EXPECT_EQ(b.TextOf("Canvas/TopBar/CurrencyText"), "1234");
  EXPECT_EQ(b.TextOf("Canvas/TopBar/ScoreText"), "42");
  b.t.Profile->SetInt("Currency", 1254);  // a pick-up
  b.Step(1);
  EXPECT_EQ(b.TextOf("Canvas/TopBar/CurrencyText"), "1254");
}

TEST(LevelTest, TheBattleStartsWithThePauseButtonRedAndThePopUpsHidden) {
  Battle b(0, 1);
  Image* pause = b.t.Find("Canvas/TopBar/PauseButton")->GetComponent<Image>();
  EXPECT_EQ(pause->Picture.Name, "pause");
  EXPECT_EQ(pause->Color, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_FALSE(b.t.Find("Canvas/ExitPopUp"));
  EXPECT_FALSE(b.t.Find("Canvas/PopUpAudio"));
  EXPECT_FLOAT_EQ(b.t.Game->GetTime().TimeScale, 1.0f);
}

TEST(LevelTest, HoldingTheBackKeyShowsTheExitPopUpAndStopsTheBattle) {
  Battle b(0, 1);
  b.Step(1);
  b.t.Game->GetInput().SetBack(true);
  b.Step(1);
  EXPECT_TRUE(b.t.Find("Canvas/ExitPopUp"));
  EXPECT_FLOAT_EQ(b.t.Game->GetTime().TimeScale, 0.0f);
  // Stopped: the intro does not run out however long the key is held.
  for (int i = 0; i < 300; ++i) b.Step(1);
  // 300 frames are 5 s, well past the 2 s intro, so the wave would have begun if the stopped time
  // had counted.
  EXPECT_FALSE(b.HasPhase("wave"));
  EXPECT_EQ(b.Info().first, "Level\n1");
  EXPECT_TRUE(b.t.Find("Canvas/ExitPopUp"));

  // Let go: the pop-up stays until it is answered, and so does the pause.
  b.t.Game->GetInput().SetBack(false);
  b.Step(1);
  EXPECT_TRUE(b.t.Find("Canvas/ExitPopUp"));
  EXPECT_FLOAT_EQ(b.t.Game->GetTime().TimeScale, 0.0f);
}

TEST(LevelTest, ABattleStartsWithTheModeAndLevelInTheirRanges) {
  struct Case {
    int Mode, Level, PlayedMode, PlayedLevel;
  };
  const Case cases[] = {
      {7, 1, 3, 1}, {-2, 3, 0, 3}, {0, 0, 0, 1}, {1, 11, 1, 10}, {2, -5, 2, 1}, {1, 4, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mode) + ":" + std::to_string(c.Level));
    Battle b(c.Mode, c.Level);
    EXPECT_EQ(BattleOf(b.t).GameMode, c.PlayedMode);
    EXPECT_EQ(BattleOf(b.t).WaveNumber, c.PlayedLevel);
    EXPECT_EQ(b.t.Profile->GetInt("GameMode"), c.PlayedMode);
    EXPECT_EQ(b.t.Profile->GetInt("CurentLevel"), c.PlayedLevel);
    const bool damaged = c.Mode != c.PlayedMode || c.Level != c.PlayedLevel;
    int fixes = 0;
    // rfind with position 0 tests for a prefix, and the comparison adds 1 for each match. Each
    // damaged case has one value out of range, so one line is expected, and none for the healthy
    // case.
    for (const auto& line : b.t.Game->GetLog().Captured())
      fixes += line.Text.rfind("Level: the profile's ", 0) == 0;
    EXPECT_EQ(fixes, damaged ? 1 : 0);
    // Bikes come, so the battle goes on.
    while (b.t.Game->GetTrace().Events("bike").empty() && b.Frame() < 2000) b.Step(100000);
    EXPECT_FALSE(b.t.Game->GetTrace().Events("bike").empty());
    EXPECT_FALSE(b.t.Game->GetLog().HasLine(kBikeLimitLine));
  }
}

TEST(LevelTest, ALineRepeatedEveryFrameIsWrittenOnceThenCounted) {
  Battle b(0, 1);
  while (!b.HasPhase("wave") && b.Frame() < 400) b.Step(100000);
  // Mode 9 has no bike limit, so this frame writes the line in full. Mode 5 then gives the same
  // text for 600 frames, which the log counts as repeats. Going back to mode 0 ends the run and
  // brings the count out.
  b.t.Profile->SetInt("GameMode", 9);
  b.Step(100000);
  b.t.Game->GetLog().ClearCaptured();
  b.t.Profile->SetInt("GameMode", 5);
  for (int i = 0; i < 600; ++i) b.Step(100000);
  b.t.Profile->SetInt("GameMode", 0);
  b.Step(100000);
  b.Step(100000);
  std::vector<std::string> lines;
  for (const auto& line : b.t.Game->GetLog().Captured())
    if (line.Text.rfind(kBikeLimitLine, 0) == 0) lines.push_back(line.Text);
  // The first frame's line came before the capture was cleared.
  EXPECT_EQ(lines, (std::vector<std::string>{std::string(kBikeLimitLine) + " (600 more times)"}));
}

TEST(LevelTest, TheWaveNumberAndItsBikeCountStopAtTheLargestInt) {
  Battle b(3, 1);
  while (!b.HasPhase("wave") && b.Frame() < 400) b.Step(1);
  // A wave number at the very top, as endless Extreme play would reach: the next stays there.
  BattleOf(b.t).WaveNumber = 2147483647;
  while (!b.HasPhase("wave_intro", 2) && b.Frame() < 20000) b.Step(1);
  auto waves = b.t.Game->GetTrace().Events("wave");
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_EQ(waves[1]["number"], 2147483647);
  // The count grows with the wave in Extreme, 10 and then 20, so near the largest int both the
  // next number and its count would overflow if they were not held.
  EXPECT_EQ(waves[1]["bikes"], 2147483647);
  EXPECT_EQ(BattleOf(b.t).WaveNumber, 2147483647);
}

TEST(LevelTest, TwoBattlesSideBySideShareNothing) {
  TestEngine easy{RegisterGameScripts, true}, extreme{RegisterGameScripts, true};
  easy.Profile->SetInt("GameMode", 0);
  easy.Profile->SetInt("CurentLevel", 1);
  extreme.Profile->SetInt("GameMode", 3);
  extreme.Profile->SetInt("CurentLevel", 4);
  for (TestEngine* t : {&easy, &extreme}) {
    t->Game->GetScenes().LoadScene(2);
    t->Frames(1);
  }
  BattleState& a = BattleOf(easy);
  BattleState& b = BattleOf(extreme);
  ASSERT_NE(&a, &b);
  EXPECT_EQ(std::make_pair(a.GameMode, a.WaveNumber), std::make_pair(0, 1));
  EXPECT_EQ(std::make_pair(b.GameMode, b.WaveNumber), std::make_pair(3, 4));
  // The two engines take turns frame by frame, so state shared between them would be overwritten
  // by the other battle and show in the checks below.
  for (int i = 0; i < 180; ++i) {
    easy.Frames(1);
    extreme.Frames(1);
  }
  EXPECT_EQ(a.PlayerCarTransform.Get(), easy.Find("PlayerCar"));
  EXPECT_EQ(b.PlayerCarTransform.Get(), extreme.Find("PlayerCar"));

  a.HealthCurrent = 0.0f;
  easy.Frames(1);
  extreme.Frames(1);
  EXPECT_TRUE(a.Dead);
  EXPECT_FALSE(b.Dead);
  EXPECT_EQ(easy.Game->GetTrace().Events("outcome").size(), 1u);
  EXPECT_TRUE(extreme.Game->GetTrace().Events("outcome").empty()) << "the other battle goes on";
}

TEST(LevelTest, TheDirectorStepsOnWhatTheCarAndTheBossReport) {
  struct Case {
    BattlePhase From;
    bool Dead;
    BattleReport Report;
    BattlePhase To;
  };
  using P = BattlePhase;
  using R = BattleReport;
  const Case cases[] = {
      {P::PlayerMove, false, R::PlayerInPosition, P::PlayerMoved},
      {P::Wave, false, R::PlayerInPosition, P::Wave},  // only the move ends in place
      {P::BossEntry, false, R::BossInPosition, P::BossFight},
      {P::BossEntry, true, R::BossInPosition, P::BossEntry},  // the interlude holds
      {P::BossFight, false, R::BossDestroyed, P::BossDown},
      {P::Outcome, true, R::BossDestroyed, P::BossDown},  // a last shot still counts
  };
  for (const Case& c : cases) {
    // Phase and report packed into one number to name the failing case: the phase times ten plus
    // the report.
    SCOPED_TRACE(static_cast<int>(c.From) * 10 + static_cast<int>(c.Report));
    TestEngine t{RegisterGameScripts, true};
    t.Open(std::string(R"({"objects": [)") + kIdleDirector + "]}", 2);
    BattleOf(t).Phase = c.From;
    BattleOf(t).Dead = c.Dead;
    // No frame is played between the report and the check, so the change of phase must come from
    // the report alone.
    ReportTo(t, c.Report);
    EXPECT_EQ(BattleOf(t).Phase, c.To);
  }
}

TEST(LevelTest, ADestroyedCarEndsThePhaseButNotTheWavesBikes) {
  struct Case {
    const char* At;
    BattlePhase After;
  };
  // The move to the fight's place is left as it is: the car has gone and never reports.
  for (const Case& c :
       {Case{"wave", BattlePhase::Outcome}, Case{"player_move", BattlePhase::PlayerMove}}) {
    SCOPED_TRACE(c.At);
    Battle b(0, 1);
    const bool toTheBoss = std::string(c.At) == "player_move";
    // The "bike" events carry an action, and only those marked as summoned count here; others
    // would spoil the comparison of before and after.
    const auto summoned = [&] {
      const auto bikes = b.t.Game->GetTrace().Events("bike");
      return std::count_if(bikes.begin(), bikes.end(),
                           [](const auto& e) { return e["action"] == "summoned"; });
    };
    // In the wave, once its first bike rides: the next comes half a second later.
    while (!(b.HasPhase(c.At) && (toTheBoss || summoned() > 0)) && b.Frame() < 20000)
      b.Step(toTheBoss ? 0 : 100000);
    ASSERT_TRUE(b.HasPhase(c.At));
    const auto before = summoned();
    BattleOf(b.t).HealthCurrent = 0.0f;
    b.Step(100000);
    EXPECT_TRUE(BattleOf(b.t).Dead);
    EXPECT_EQ(BattleOf(b.t).Phase, c.After);
    EXPECT_TRUE(BattleOf(b.t).Interlude());
    // 120 frames are 2 s, while bikes may follow each other after 0.5 s and the limit of 2 has a
    // place left beside the first. That is time enough for the wave to show that it goes on.
    for (int i = 0; i < 120; ++i) b.Step(100000);
    EXPECT_EQ(summoned() > before, !toTheBoss) << "a wave under way goes on summoning";
    EXPECT_EQ(b.t.Game->GetTrace().Events("outcome").size(), 1u);
  }
}
