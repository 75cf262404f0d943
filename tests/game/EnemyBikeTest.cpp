// The enemy bike: set-up by game mode, riding down and leaving, firing, hits, death and the
// stuck tick of sticky shots.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "Trace.h"
#include "battle/CombatFormulas.h"
#include "enemies/EnemyBike.h"
#include "enemies/ProjectileEnemy.h"

namespace {

// A power of two: countdowns of whole and half seconds land exactly on frames.
constexpr float kDt = 1.0f / 64.0f;

// Each case plays a fight by hand: it sets the battle state, places bikes with Bike(), advances
// whole frames with Step(), then reads the results from the trace, the state and the objects left
// in the world. The looping cases call SetUp() again for every row, so nothing taken from one
// row's engine may be used in the next.
class EnemyBikeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh engine for each case: its trace starts empty.
    t = std::make_unique<TestEngine>(RegisterGameScripts, true);
    t->Open(std::string(R"({"objects": [)") + kIdleDirector + "]}", 2);
    // The first wave's fight, the car at full health.
    B().HealthMax = 100.0f;
    B().HealthCurrent = 100.0f;
    B().Phase = BattlePhase::Wave;
    B().WaveNumber = 1;
    // The mark belongs to the engine just replaced; kept, it could hide the new engine's first
    // shots from NewShots().
    lastSerial_ = 0;
  }
  // Writes the mode to the profile and to the running battle alike, so that code reading either
  // one sees the same difficulty. Cases that choose a mode do so before the bike exists.
  void Mode(int mode) {
    t->Profile->SetInt("GameMode", mode);
    B().GameMode = mode;
  }
  // As the director summons one.
  SceneObject* Bike(float x, float y) {
    // A bike that dies or leaves takes one off this count, so it has to go up here for the cases
    // to see it return to zero.
    B().BikesInPlay += 1.0f;
    return t->Game->Instantiate(t->Assets->LoadTemplate("bike"), {x, y, 0.0f}, 0.0f);
  }
  // Enemy shots created since the last call.
  std::vector<SceneObject*> NewShots() {
    // Two passes: the mark moves only after every object has been compared with it, so the order
    // of the list does not matter. A shot made and destroyed between two calls is not reported.
    std::vector<SceneObject*> out;
    for (SceneObject* o : t->Game->GetWorld().Objects())
      if (o->Serial() > lastSerial_ && o->GetComponent<ProjectileEnemy>() && !o->IsDestroyed())
        out.push_back(o);
    for (SceneObject* o : t->Game->GetWorld().Objects())
      if (o->Serial() > lastSerial_) lastSerial_ = o->Serial();
    return out;
  }
  size_t Events(const std::string& name, const std::string& action) {
    size_t n = 0;
    // An event without an action reads as an empty string and so does not match a named one.
    for (const auto& e : t->Game->GetTrace().Events(name))
      if (e.value("action", "") == action) ++n;
    return n;
  }
  void Step(int frames = 1) { t->Frames(frames, kDt); }
  BattleState& B() { return BattleOf(*t); }

  std::unique_ptr<TestEngine> t;
  uint64_t lastSerial_ = 0;
};

}  // namespace

TEST_F(EnemyBikeTest, ModeSetsHealthFirePaceGunsAndScore) {
  struct Case {
    int Mode;
    // Health over damage, rounded up. Mode 1: 2 / (1.5 / 2.1) = 2.8, so 3 hits; mode 3: 4 / (1.5 /
    // 4.1) = 10.9, so 11.
    int HitsToDestroy;  // kind-0 hits at wave 1, no power bonus
    int PauseFrames;
  };
  // Health mode + 1 against 1.5 / (mode + 1.1) a hit; pause 2 - 0.5 x mode seconds.
  for (Case c : {Case{0, 1, 128}, Case{1, 3, 96}, Case{2, 7, 64}, Case{3, 11, 32}}) {
    SCOPED_TRACE(c.Mode);
    SetUp();
    Mode(c.Mode);
    SceneObject* bike = Bike(0.0f, 2.0f);
    ObjectRef ref = bike->Ref();
    const bool extreme = c.Mode == 3;

    // Three volleys: the first within the first pause, then one every pause.
    std::vector<int> volleyFrames;
    std::vector<bool> leftSides;
    // The limit of four pauses only ends a run that fails to fire. The third volley is due by
    // frame 3 x pause + 1, for instance 97 in mode 3, where the limit is 128.
    for (int frame = 1; volleyFrames.size() < 3 && frame <= 4 * c.PauseFrames; ++frame) {
      Step();
      std::vector<SceneObject*> shots = NewShots();
      if (shots.empty()) continue;
      volleyFrames.push_back(frame);
      ASSERT_EQ(shots.size(), extreme ? 2u : 1u);
      const float bikeX = ref->GetTransform().Position().x;
      for (SceneObject* s : shots) {
        const bool left = s->GetTransform().Position().x < bikeX;
        leftSides.push_back(left);
        const Vector2 up = s->GetTransform().Up();
        EXPECT_LT(up.y, -0.99f) << "shots fly down the road";
        // Rotation 180 faces down the road and up.x is minus the sine of the angle: 179 gives
        // about -0.017, a lean to the left, and 181 the same to the right.
        EXPECT_EQ(up.x < 0.0f, left) << "each gun turns its shot 1 degree outward";
        EXPECT_NEAR(s->GetTransform().Rotation(), left ? 179.0f : 181.0f, 1e-3);
        EXPECT_EQ(s->GetTransform().LocalScale, (Vector3{2.0f, 1.25f, 2.0f}));
      }
    }
    ASSERT_EQ(volleyFrames.size(), 3u);
    EXPECT_LE(volleyFrames[0], c.PauseFrames + 1);
    EXPECT_EQ(volleyFrames[1] - volleyFrames[0], c.PauseFrames);
    EXPECT_EQ(volleyFrames[2] - volleyFrames[1], c.PauseFrames);
    const std::vector<bool> sides = extreme
                                        ? std::vector<bool>{true, false, true, false, true, false}
                                        : std::vector<bool>{true, false, true};
    EXPECT_EQ(leftSides, sides) << "left gun first; pairs in Extreme";

    // The bike is still on the road even in the slowest mode: three volleys take at most 385
    // frames, about 6 seconds, which brings it from 2 down to about -1, well above the exit at -6.
    auto* script = bike->GetComponent<EnemyBike>();
    // Starts at 1 to stop one hit short: no hit at all in mode 0, ten in mode 3.
    for (int i = 1; i < c.HitsToDestroy; ++i) script->Damage(0);
    Step();
    ASSERT_TRUE(ref) << "one hit short of its health";
    EXPECT_EQ(Events("bike", "killed"), 0u);
    script->Damage(0);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(Events("bike", "killed"), 1u);
    EXPECT_EQ(B().Score, c.Mode + 1);
    EXPECT_FLOAT_EQ(B().BikesInPlay, 0.0f);
    EXPECT_TRUE(t->Find("BikeExplosion"));
    EXPECT_TRUE(t->Find("PowerUp")) << "death always leaves the pick-up template";
  }
}

TEST_F(EnemyBikeTest, HitsAboveTheEntryLineAreIgnoredAndExtremeWaveTenTakesFourteen) {
  Mode(3);
  B().WaveNumber = 10;
  SceneObject* bike = Bike(0.0f, 0.0f);
  ObjectRef ref = bike->Ref();
  auto* script = bike->GetComponent<EnemyBike>();
  Step();

  // Set between frames, the position holds until Damage() reads it, so no riding blurs the limit:
  // 4.21 is refused and 4.2 itself counts.
  bike->GetTransform().SetPosition({0.0f, 4.21f, 0.0f});
  script->Damage(0);
  EXPECT_TRUE(t->Game->GetTrace().Events("hit").empty());
  bike->GetTransform().SetPosition({0.0f, 4.2f, 0.0f});
  script->Damage(0);
  auto hits = t->Game->GetTrace().Events("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["target"], "bike");
  EXPECT_EQ(hits[0]["weapon"], 0);
  // The divisor was 4.1 at wave 1 and is 5 at wave 10, so a hit takes 0.3.
  EXPECT_FLOAT_EQ(hits[0]["amount"].get<float>(), 1.5f / 5.0f);

  bike->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  // Counts from 2 because the hit at the entry line already landed. The fourteenth brings the
  // total to 4.2 against a health of 4.
  for (int i = 2; i <= 13; ++i) script->Damage(0);
  Step();
  ASSERT_TRUE(ref) << "13 hits of 0.3 leave 0.1 of 4";
  script->Damage(0);
  Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(B().Score, 4);
}

TEST_F(EnemyBikeTest, RidesDownAndLeavesAtTheBottomWithoutScoreOrPickUp) {
  ObjectRef riding = Bike(1.0f, 0.0f)->Ref();
  // A frame rides 0.5 / 64, about 0.008: after one frame this bike is at -5.998 and stays, after
  // two it is at -6.006 and past the exit.
  ObjectRef nearBottom = Bike(-1.0f, -5.99f)->Ref();
  ObjectRef atBottom = Bike(2.0f, -6.0f)->Ref();
  Step();
  EXPECT_FALSE(atBottom);
  EXPECT_TRUE(nearBottom);
  EXPECT_EQ(Events("bike", "left"), 1u);
  EXPECT_FLOAT_EQ(B().BikesInPlay, 2.0f);
  Step(63);
  EXPECT_FLOAT_EQ(riding->GetTransform().Position().x, 1.0f);
  EXPECT_NEAR(riding->GetTransform().Position().y, -0.5f, 1e-5) << "0.5 units a second";
  EXPECT_FALSE(nearBottom);
  EXPECT_EQ(Events("bike", "left"), 2u);
  EXPECT_FLOAT_EQ(B().BikesInPlay, 1.0f);
  EXPECT_EQ(B().Score, 0);
  EXPECT_FALSE(t->Find("PowerUp"));
  EXPECT_FALSE(t->Find("BikeExplosion"));
}

TEST_F(EnemyBikeTest, ABikeKilledAsItLeavesIsCountedOnce) {
  // Leaving and dying both lower the count, so only one of them may take effect on a bike hit in
  // the moment it passes the exit; here it is the leaving.
  SceneObject* bike = Bike(0.0f, -5.999f);
  Step();  // starts and rides below -6
  bike->GetComponent<EnemyBike>()->Damage(0);
  Step();
  EXPECT_FLOAT_EQ(B().BikesInPlay, 0.0f);
  EXPECT_EQ(Events("bike", "left"), 1u);
  EXPECT_EQ(Events("bike", "killed"), 0u);
  EXPECT_EQ(B().Score, 0);
  EXPECT_FALSE(t->Find("PowerUp"));
}

TEST_F(EnemyBikeTest, StuckTickDamagesEveryHalfSecondByTheStickyCount) {
  struct Case {
    int Sticky;
    int Power;
    int BoostPower;
  };
  // Extreme, wave 1: health 4 outlasts four ticks of any of these.
  for (Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{3, 0, 0}, Case{1, 50, 3}}) {
    SCOPED_TRACE(c.Sticky * 1000 + c.Power + c.BoostPower);
    SetUp();
    Mode(3);
    t->Profile->SetInt("Power", c.Power);
    t->Profile->SetInt("BoostPower", c.BoostPower);
    SceneObject* bike = Bike(0.0f, 0.0f);
    ObjectRef ref = bike->Ref();
    bike->GetComponent<EnemyBike>()->StickyStuck = c.Sticky;

    // Half a second is 32 frames, so frame 31 is the last quiet one and the tick is due on the
    // next.
    Step(31);
    EXPECT_TRUE(t->Game->GetTrace().Events("hit").empty());
    Step(1);
    const size_t ticks = c.Sticky == 0 ? 0u : 1u;
    ASSERT_EQ(t->Game->GetTrace().Events("hit").size(), ticks);
    size_t sparks = 0;
    for (SceneObject* o : t->Game->GetWorld().Objects()) {
      if (o->Name() != "StuckExplosion" || o->IsDestroyed()) continue;
      ++sparks;
      EXPECT_FLOAT_EQ(o->GetTransform().Position().z, -1.0f);
    }
    EXPECT_EQ(sparks, 2 * ticks) << "one at each of the two sticky points";
    if (c.Sticky > 0) {
      // Compared in the frame of the tick, before the bike carries its sticky points further down.
      const Vector3 point = ref->FindChild("StickySpawnpoint0")->GetTransform().Position();
      const SceneObject* first = t->Find("StuckExplosion");
      ASSERT_TRUE(first);
      EXPECT_NEAR(first->GetTransform().Position().x, point.x, 1e-5);
      EXPECT_NEAR(first->GetTransform().Position().y, point.y, 1e-5);
    }

    // 32 + 96 = 128 frames, with ticks at 32, 64, 96 and 128.
    Step(96);
    auto hits = t->Game->GetTrace().Events("hit");
    ASSERT_EQ(hits.size(), 4 * ticks) << "every 0.5 s for 2 s";
    // The expected amount comes from CombatFormulas itself, so the fixed figure further down for
    // three stuck shots, about 0.073, is what ties it to a number.
    const float expected = CombatFormulas::DamageToEnemy(3, c.Sticky, c.Power, c.BoostPower, 3, 1);
    for (const auto& h : hits) {
      EXPECT_EQ(h["weapon"], 3);
      EXPECT_FLOAT_EQ(h["amount"].get<float>(), expected);
    }
    if (c.Sticky == 3) {
      EXPECT_FLOAT_EQ(expected, 0.3f / 4.1f);
    }
    EXPECT_TRUE(ref);
  }
}

TEST_F(EnemyBikeTest, ShotKindIsDrawnFromTheWavesRange) {
  struct Case {
    int Wave;
    int Low;
    int High;
  };
  const Case cases[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {4, 3, 4},  {5, 0, 2},  {6, 1, 3},
                        {7, 2, 4}, {8, 0, 3}, {9, 1, 4}, {10, 0, 5}, {23, 0, 5}, {0, 0, 5}};
  for (Case c : cases) {
    SCOPED_TRACE(c.Wave);
    SetUp();
    Mode(3);
    B().WaveNumber = c.Wave;
    // The draw is random, so sixty bikes fire side by side, from x -2.5 to 2.22, to make a missing
    // kind very unlikely. In Extreme each has fired by frame 33, within the 34 played below.
    for (int i = 0; i < 60; ++i) Bike(-2.5f + 0.08f * static_cast<float>(i), 3.0f);
    std::set<std::string> kinds;
    for (int frame = 0; frame < 34; ++frame) {
      Step();
      for (SceneObject* s : NewShots()) kinds.insert(s->Name());
    }
    std::set<std::string> expected;
    for (int k = c.Low; k <= c.High; ++k) expected.insert("ShotEnemy" + std::to_string(k));
    EXPECT_EQ(kinds, expected);
  }
}

TEST_F(EnemyBikeTest, LookFavoursTheFirstSpritesAndNeverShowsTheLast) {
  std::vector<ObjectRef> fours, singles;
  for (int i = 0; i < 300; ++i) fours.push_back(Bike(0.0f, 0.0f)->Ref());
  for (int i = 0; i < 5; ++i) {
    SceneObject* bike = Bike(0.0f, 0.0f);
    // Replaced before the first frame, since the look is picked when the bike starts.
    bike->GetComponent<EnemyBike>()->EnemyBikeSprites = {Sprite{"bike3"}};
    singles.push_back(bike->Ref());
  }
  Step();
  auto look = [](const ObjectRef& bike) {
    return bike->FindChild("Visual")->GetComponent<SpriteRenderer>()->Picture.Name;
  };
  std::map<std::string, int> shown;
  for (const ObjectRef& b : fours) ++shown[look(b)];
  // Chances 17/24, 5/24 and 2/24.
  EXPECT_EQ(shown.count("bike3"), 0u);
  // Of 300 bikes about 213, 63 and 25 are expected, gaps wide enough for a random draw to keep
  // this order.
  EXPECT_GT(shown["bike0"], shown["bike1"]);
  EXPECT_GT(shown["bike1"], shown["bike2"]);
  EXPECT_GT(shown["bike2"], 0);
  for (const ObjectRef& b : singles) EXPECT_EQ(look(b), "bike3");
}

TEST_F(EnemyBikeTest, HoldsFireOnceThePlayerIsDead) {
  Mode(3);
  B().Dead = true;
  Bike(0.0f, 2.0f);
  Step(200);
  EXPECT_TRUE(NewShots().empty());
  B().Dead = false;
  Step(33);
  EXPECT_EQ(NewShots().size(), 2u) << "its countdown resumes where it stood";
}

TEST_F(EnemyBikeTest, InTheBattleBikesFireScoreAndPayOut) {
  // Replaces the fixture's engine and its idle director: this case loads the battle scene itself,
  // where bikes arrive without Bike().
  t = std::make_unique<TestEngine>(RegisterGameScripts, true);
  t->Profile->SetInt("GameMode", 0);
  t->Profile->SetInt("CurentLevel", 1);
  t->Game->GetScenes().LoadScene(2);
  t->Frames(1);
  ASSERT_EQ(t->Game->GetScenes().ActiveBuildIndex(), 2);
  // The player goes for any pick-up, else lines up under the first bike: into its line of fire,
  // and it into the car's.
  for (int frame = 0; frame < 60 * 40; ++frame) {
    Vector2 aim{0.0f, -3.0f};
    std::vector<SceneObject*> bikes = t->Game->GetWorld().FindObjectsWithTag("Enemy");
    if (!bikes.empty()) aim.x = bikes[0]->GetTransform().Position().x;
    // The later assignment wins, so a pick-up comes before a bike; with neither in play the aim
    // rests at (0, -3).
    if (SceneObject* pickUp = t->Find("PowerUp")) aim = pickUp->GetTransform().Position().XY();
    t->Game->GetInput().SetPointerWorld(true, aim);
    t->Frames(1);
  }

  Trace& trace = t->Game->GetTrace();
  EXPECT_GE(Events("bike", "killed"), 5u);
  EXPECT_EQ(B().Score, static_cast<int>(Events("bike", "killed"))) << "1 a bike on Easy";
  for (const auto& h : trace.Events("hit")) {
    if (h["target"] != "bike") continue;
    EXPECT_EQ(h["weapon"], 0);
    EXPECT_FLOAT_EQ(h["amount"].get<float>(), 1.5f / 1.1f);
  }
  EXPECT_LE(Events("pickup", "made"), Events("bike", "killed"));
  std::map<int, int> collected;
  for (const auto& e : trace.Events("pickup"))
    if (e["action"] == "collected") ++collected[e["kind"].get<int>()];
  EXPECT_GE(collected[1] + collected[2], 1);
  // Indexing gives 0 for a kind that was not collected, so both checks hold even when only one
  // kind was picked up.
  EXPECT_EQ(t->Profile->GetInt("Currency"), 20 * collected[1]);
  EXPECT_EQ(t->Profile->GetInt("Gems"), collected[2]);

  auto hits = trace.Events("player_hit");
  EXPECT_GE(hits.size(), 3u);
  for (const auto& h : hits) {
    const int kind = h["weapon"].get<int>();
    EXPECT_TRUE(kind == 0 || kind == 1) << "wave 1 bikes fire kinds 0 and 1";
    // Easy at wave 1: 1.1 + 1 + 0.1 x kind, so 2.1 or 2.2.
    EXPECT_FLOAT_EQ(h["amount"].get<float>(), 2.1f + 0.1f * static_cast<float>(kind));
  }
}
