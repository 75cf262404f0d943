// The player's car: dressing from the profile, volleys, steering, the boss-fight move, ramming
// and the homing target.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "Input.h"
#include "Log.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "World.h"

namespace {

// At this frame length a quarter of a second is 7.5 frames: seven give 0.233 s and the eighth
// gives 0.267 s, so the guns fire on the eighth.
constexpr float kFrame30 = 1.0f / 30.0f;

// Tests fill the profile and given_ first, then call OpenCar, then run frames; changes to the
// running battle go through B(). The engine is reached through t() because Fresh replaces it,
// which leaves older object pointers invalid.
class PlayerCarTest : public ::testing::Test {
 protected:
  // The car at (0, -3), plus whatever objects the test adds, in a battle as given_ says.
  void OpenCar(const std::string& others = "") {
    // Builds the scene as JSON. The comma before the extra objects is added only when there are
    // some, since a trailing comma would make the text invalid.
    t().Open(
        R"({"objects": [{"template": "player_car", "name": "PlayerCar", "position": [0, -3]}, )" +
            std::string(kIdleDirector) + (others.empty() ? "" : ", " + others) + "]}",
        2);
    // Copied in after the scene is open, so it replaces whatever state opening it set up. A later
    // change to given_ has no effect on this battle.
    B() = given_;
  }
  // A new engine for each row of a table.
  void Fresh() {
    // Resets the battle as well as the engine, so a row must set its profile values and given_
    // after this call.
    given_ = FirstWaveFight();
    engine_ = std::make_unique<TestEngine>(RegisterGameScripts, true);
  }
  BattleState& B() { return BattleOf(t()); }
  TestEngine& t() { return *engine_; }
  SceneObject* Car() { return t().Find("PlayerCar"); }
  Vector3 CarAt() { return Car()->GetTransform().Position(); }
  // Shots come in the order of the world's object list. The tests that index them rely on this
  // being the order in which the muzzles fire.
  std::vector<SceneObject*> Shots() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : t().Game->GetWorld().Objects())
      if (o->Name().rfind("ShotPlayer", 0) == 0) out.push_back(o);
    return out;
  }
  std::vector<SceneObject*> Named(const std::string& name) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : t().Game->GetWorld().Objects())
      if (o->Name() == name) out.push_back(o);
    return out;
  }
  // Runs frames of 0.02 s, the step by which the steering and ramming tests count movement.
  void FixedSteps(int n) { t().Frames(n, 0.02f); }

  std::unique_ptr<TestEngine> engine_ = std::make_unique<TestEngine>(RegisterGameScripts, true);
  // The battle OpenCar puts the car in.
  BattleState given_ = FirstWaveFight();
};

// Where the tag-only stand-ins of the target tests stand; no collider, so they never ram.
std::string Tagged(const std::string& name, const std::string& tag, Vector3 at) {
  // Writes an object with a name, a tag and a position but no components, so the targeting can
  // find it and nothing else about it acts.
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
         std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + "]}";
}

}  // namespace

TEST_F(PlayerCarTest, DressesFromTheProfileAndFiresEveryMountedGunEveryEighthFrame) {
  struct Case {
    std::vector<int> guns;
    size_t volley;
  };
  // The two top guns fire two shots each without any profile entry. A front gun adds three and a
  // back gun one: guns 3 and 5 give 4 + 3 + 1 = 8, all four give 4 + 6 + 2 = 12.
  for (const Case& c : {Case{{}, 4}, Case{{3, 5}, 8}, Case{{2, 3, 4, 5}, 12}}) {
    SCOPED_TRACE(c.volley);
    Fresh();
    t().Profile->SetInt("Cars", 2);
    for (int g : c.guns) t().Profile->SetInt("Gun" + std::to_string(g), 1);
    OpenCar();
    t().Frames(7, kFrame30);
    EXPECT_EQ(Car()->GetComponent<SpriteRenderer>()->Picture.Name, "car2_top");
    for (int g = 2; g < 6; ++g) {
      // Indexed by gun number. The first two entries are empty because the loop starts at gun 2.
      static const char* kPictures[] = {
          "", "", "Gun2FrontRight", "Gun2FrontLeft", "Gun3BackRight", "Gun3BackLeft"};
      bool mounted = std::find(c.guns.begin(), c.guns.end(), g) != c.guns.end();
      EXPECT_EQ(Car()->FindChild(kPictures[g])->ActiveSelf(), mounted) << kPictures[g];
    }
    EXPECT_TRUE(Car()->FindChild("Gun1TopRight")->ActiveSelf());
    EXPECT_TRUE(Shots().empty()) << "0.25 s have not run out after 7 frames";
    t().Frames(1, kFrame30);
    EXPECT_EQ(Shots().size(), c.volley);
    // Frame 15 is the telling one: with the overshoot carried over, the second volley would be due
    // at 0.5 s, which is this frame. The timer starts afresh instead, so it comes on frame 16.
    t().Frames(7, kFrame30);
    EXPECT_EQ(Shots().size(), c.volley);
    t().Frames(1, kFrame30);
    EXPECT_EQ(Shots().size(), 2 * c.volley) << "the overshoot is not carried over";
  }
}

TEST_F(PlayerCarTest, EachSlotFiresItsOwnKindTurnedByItsMuzzleAngle) {
  for (int g = 0; g < 6; ++g) {
    // Guns 0 and 1 need no entry to be mounted; they only get a projectile kind.
    if (g >= 2) t().Profile->SetInt("Gun" + std::to_string(g), 1);
    // Giving each gun its own number as kind lets a shot's name tell which gun fired it.
    t().Profile->SetInt("ProjectileForGun" + std::to_string(g), g);
  }
  OpenCar();
  t().Frames(8, kFrame30);
  std::vector<SceneObject*> shots = Shots();
  ASSERT_EQ(shots.size(), 12u);
  struct Expected {
    const char* muzzle;
    int kind;
    float turn;
  };
  // Listed in firing order, because shot i is compared with row i. The turn is in degrees on top
  // of the muzzle's own rotation.
  const Expected expected[] = {
      {"SpawnpointTopRightLeft", 0, -0.5f}, {"SpawnpointTopRightRight", 0, -2.0f},
      {"SpawnpointTopLeftLeft", 1, 2.0f},   {"SpawnpointTopLeftRight", 1, 0.5f},
      {"SpawnpointRightFront1", 2, 5.0f},   {"SpawnpointRightFront2", 2, 0.0f},
      {"SpawnpointRightFront3", 2, -5.0f},  {"SpawnpointLeftFront1", 3, -5.0f},
      {"SpawnpointLeftFront2", 3, 0.0f},    {"SpawnpointLeftFront3", 3, 5.0f},
      {"SpawnpointBackRight", 4, 0.0f},     {"SpawnpointBackLeft", 5, 0.0f}};
  for (size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(expected[i].muzzle);
    SceneObject* shot = shots[i];
    const Transform& muzzle = Car()->FindChild(expected[i].muzzle)->GetTransform();
    EXPECT_EQ(shot->Name(), "ShotPlayer" + std::to_string(expected[i].kind));
    EXPECT_NEAR(shot->GetTransform().Rotation(), muzzle.Rotation() + expected[i].turn, 1e-4);
    // A new shot is still exactly at its muzzle on the frame it is fired, so this must be checked
    // before another frame moves it.
    EXPECT_NEAR(shot->GetTransform().Position().x, muzzle.Position().x, 1e-5);
    EXPECT_NEAR(shot->GetTransform().Position().y, muzzle.Position().y, 1e-5);
    Vector3 scale = shot->GetTransform().LocalScale;
    // The first four shots come from the top guns and are a quarter larger in x and z; the others
    // keep their normal size.
    if (i < 4)
      EXPECT_EQ(scale, (Vector3{1.25f, 1.0f, 1.25f}));
    else
      EXPECT_EQ(scale, (Vector3{1.0f, 1.0f, 1.0f}));
  }
}

TEST_F(PlayerCarTest, TheMuzzleAngleAddsToThePointsOwnRotation) {
  OpenCar();
  // Shot 1 leaves this muzzle, whose own turn is -2 degrees, so 30 - 2 = 28 is expected. Replacing
  // the rotation instead of adding to it would give -2.
  Car()->FindChild("SpawnpointTopRightRight")->GetTransform().LocalRotation = 30.0f;
  t().Frames(8, kFrame30);
  ASSERT_EQ(Shots().size(), 4u);
  EXPECT_NEAR(Shots()[1]->GetTransform().Rotation(), 28.0f, 1e-4);
}

TEST_F(PlayerCarTest, NoVolleyAndNoRetargetingDuringAnInterlude) {
  given_.Phase = BattlePhase::WaveIntro;
  OpenCar(Tagged("Bike", "Enemy", {1, 1, 0}));
  // One second is time for several volleys, so an empty list means that firing is held back, not
  // merely late.
  t().Frames(30, kFrame30);
  EXPECT_TRUE(Shots().empty());
  EXPECT_FALSE(B().ClosestEnemy);
  EXPECT_EQ(B().PlayerCarTransform.Get(), Car()) << "the transform is kept up to date";
}

TEST_F(PlayerCarTest, SteersAShareOfTheWayTowardTheTouchAndStopsAtTheClamp) {
  given_.Phase = BattlePhase::WaveIntro;  // steering goes on during intros
  t().Profile->SetInt("Speed", 10);
  t().Profile->SetInt("BoostSpeed", 1);
  OpenCar();
  FixedSteps(1);
  // The share of the remaining way covered in one step: 0.03 from speed 10, 0.047 as the base and
  // 0.05 from the boost make 0.127. From (0, -3) toward (1, -1) the car therefore goes to (0.127,
  // -2.746).
  const float share = 10 * 0.003f + 0.047f + 0.05f;
  t().Game->GetInput().SetPointerWorld(true, {1.0f, -1.0f});
  FixedSteps(1);
  EXPECT_NEAR(CarAt().x, share * 1.0f, 1e-4);
  EXPECT_NEAR(CarAt().y, -3.0f + share * 2.0f, 1e-4);
  EXPECT_EQ(CarAt().z, 0.0f);

  struct Case {
    Vector2 touch;
    Vector2 rest;
  };
  // The car may be anywhere from -2.03 to 2.03 in x and from -4 to 3 in y. The last row is outside
  // in y only, so x still reaches the touch while y stops.
  for (const Case& c : {Case{{2.9f, 5.1f}, {2.03f, 3.0f}}, Case{{-2.9f, -5.1f}, {-2.03f, -4.0f}},
                        Case{{0.5f, 4.5f}, {0.5f, 3.0f}}}) {
    t().Game->GetInput().SetPointerWorld(true, c.touch);
    // Each step covers a share of what is left, so the car closes in ever more slowly; 400 steps
    // bring the rest far below the tolerance.
    FixedSteps(400);
    EXPECT_NEAR(CarAt().x, c.rest.x, 1e-3) << c.touch.x;
    EXPECT_FLOAT_EQ(CarAt().y, c.rest.y) << c.touch.y;
  }
  t().Game->GetInput().SetPointerWorld(false, {0.0f, 0.0f});
  Vector3 before = CarAt();
  FixedSteps(20);
  EXPECT_EQ(CarAt(), before) << "the car only moves while the touch is held";
}

TEST_F(PlayerCarTest, KeysSteerAsAFingerHeldAheadOfTheCarAndATouchWinsOverThem) {
  given_.Phase = BattlePhase::WaveIntro;
  t().Profile->SetInt("Speed", 10);
  OpenCar();
  FixedSteps(1);
  // No boost in this test, so the share is 0.03 + 0.047 = 0.077.
  const float share = 10 * 0.003f + 0.047f;
  Input& input = t().Game->GetInput();
  input.SetSteer({1.0f, 0.0f});
  FixedSteps(1);
  EXPECT_NEAR(CarAt().x, share * Input::kSteerReach, 1e-4) << "the speed stat counts as for touch";
  EXPECT_NEAR(CarAt().y, -3.0f, 1e-4);
  FixedSteps(1);
  // The point steered at moves along with the car, so the distance to it does not shrink and the
  // second step is as long as the first. A fixed touch would give a shorter one.
  EXPECT_NEAR(CarAt().x, 2 * share * Input::kSteerReach, 1e-4) << "a steady speed";
  FixedSteps(400);
  EXPECT_NEAR(CarAt().x, 2.03f, 1e-4) << "and the same clamp";

  input.SetPointerWorld(true, {-2.0f, -3.0f});
  FixedSteps(1);
  // The touch is 4.03 to the left, so one step covers about 0.31, more than the 0.23 asked for.
  // The key still points right and would have kept the car at the clamp.
  EXPECT_LT(CarAt().x, 2.03f - share * 3.0f) << "a held touch steers, not the keys";
  input.SetPointerWorld(false, {0.0f, 0.0f});
  input.SetSteer({});
  Vector3 before = CarAt();
  FixedSteps(20);
  EXPECT_EQ(CarAt(), before);
}

TEST_F(PlayerCarTest, TheBossFightMoveEndsExactlyAtItsPosition) {
  struct Case {
    Vector3 from;
    int maxSteps;
  };
  // From inside the window the car jumps there in the first step, whatever its y.
  for (const Case& c : {Case{{2.0f, 1.0f, 0.0f}, 1}, Case{{-2.03f, 3.0f, 0.0f}, 400},
                        Case{{2.6f, -1.0f, 0.0f}, 400}}) {
    SCOPED_TRACE(c.from.x);
    Fresh();
    given_.Phase = BattlePhase::WaveIntro;
    OpenCar();
    FixedSteps(1);
    Car()->GetTransform().SetPosition(c.from);
    // Set after the first step and the new position, so the move begins from the row's starting
    // point.
    B().Phase = BattlePhase::PlayerMove;
    // The touch is ignored while the car drives itself.
    t().Game->GetInput().SetPointerWorld(true, {-2.0f, 0.0f});
    int steps = 0;
    // The phase leaves PlayerMove when the car has arrived. The limit ends the loop if it never
    // does.
    while (B().InterludeMovePlayer() && steps < 1000) {
      FixedSteps(1);
      ++steps;
    }
    EXPECT_LE(steps, c.maxSteps);
    // An exact comparison: the car is put on the position at the end, not left close to it.
    EXPECT_EQ(CarAt(), (Vector3{2.03f, -4.0f, 0.0f}));
    EXPECT_TRUE(B().InterludePlayerMoved());
    t().Game->GetInput().SetPointerWorld(false, {0.0f, 0.0f});
  }
}

TEST_F(PlayerCarTest, TheMoveAimsBeyondTheWindowNotAtItsEdge) {
  given_.Phase = BattlePhase::WaveIntro;
  OpenCar();
  FixedSteps(1);
  Car()->GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
  B().Phase = BattlePhase::PlayerMove;
  FixedSteps(1);
  // Without speed or boost only the base share is left. The aim is x = 2.13, which is 0.1 beyond
  // the resting place at 2.03. Covering a share of the way to 2.03 itself would only creep toward
  // it, while this aim carries the car across.
  const float share = 0.047f;
  EXPECT_NEAR(CarAt().x, 2.13f * share, 1e-5);
  EXPECT_NEAR(CarAt().y, -4.0f * share, 1e-5);
}

TEST_F(PlayerCarTest, ARammingBikeCostsHealthByModeAndArmorAndLeavesOnlyItsExplosion) {
  struct Case {
    int mode;
    int armor;
    int boostArmor;
    float damage;
  };
  // The unarmored rows fit 25 for each mode counted from one: 25 in mode 0, 100 in mode 3. Armor
  // 25 with boost 2 halves that 100, while the last row, at armor 24 with boost 1, still loses 75.
  for (const Case& c : {Case{0, 0, 0, 25.0f}, Case{3, 0, 0, 100.0f}, Case{3, 25, 2, 50.0f},
                        Case{2, 24, 1, 75.0f}}) {
    SCOPED_TRACE(c.mode * 100 + c.armor);
    Fresh();
    given_.GameMode = c.mode;
    // Two bikes in play, so the check below can tell one bike taken off from a count set to zero.
    given_.BikesInPlay = 2.0f;
    t().Profile->SetInt("GameMode", c.mode);
    t().Profile->SetInt("Armor", c.armor);
    t().Profile->SetInt("BoostArmor", c.boostArmor);
    OpenCar(R"({"template": "bike", "name": "Bike", "position": [0.3, -2.5]})");
    // A reference that turns empty when its object is destroyed; a plain pointer could not be
    // tested after the ram.
    ObjectRef bike = t().Find("Bike")->Ref();
    FixedSteps(1);
    EXPECT_FALSE(bike);
    EXPECT_FLOAT_EQ(B().HealthCurrent, 100.0f - c.damage);
    EXPECT_FLOAT_EQ(B().BikesInPlay, 1.0f);
    // A rammed bike gives no score and drops nothing, unlike one that is shot for reward.
    EXPECT_EQ(B().Score, 0);
    EXPECT_TRUE(Named("PowerUp").empty() && Named("Pickup").empty());
    std::vector<SceneObject*> explosions = Named("RamExplosion");
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_NEAR(explosions[0]->GetTransform().Position().x, 0.3f, 1e-5);
    // The tolerance is wider in y than in x, which leaves room for the bike's own movement during
    // the step.
    EXPECT_NEAR(explosions[0]->GetTransform().Position().y, -2.5f, 0.01f);
    EXPECT_EQ(explosions[0]->GetTransform().Rotation(), 0.0f);
    auto hits = t().Game->GetTrace().Events("player_hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["source"], "ram");
    EXPECT_FLOAT_EQ(hits[0]["amount"].get<float>(), c.damage);
    EXPECT_FLOAT_EQ(hits[0]["health"].get<float>(), 100.0f - c.damage);
    auto bikes = t().Game->GetTrace().Events("bike");
    ASSERT_EQ(bikes.size(), 1u);
    EXPECT_EQ(bikes[0]["action"], "rammed");
    ObjectRef effect = explosions[0]->Ref();
    t().Frames(60);
    EXPECT_FALSE(effect) << "removed 1 s after it was made";
  }
}

TEST_F(PlayerCarTest, AnUnknownModeRamsForNothingAndSaysSo) {
  // Only the battle state gets the unknown mode; the profile is left alone.
  given_.GameMode = 7;
  OpenCar(R"({"template": "bike", "name": "Bike", "position": [0, -3]})");
  FixedSteps(1);
  EXPECT_FALSE(t().Find("Bike"));
  EXPECT_FLOAT_EQ(B().HealthCurrent, 100.0f);
  // The bike is still destroyed and taken off the count, which is not held at zero.
  EXPECT_FLOAT_EQ(B().BikesInPlay, -1.0f);
  EXPECT_TRUE(t().Game->GetLog().HasLine("PleyerCar: Failed To Set tempdamage!"));
}

TEST_F(PlayerCarTest, RammingIsIgnoredDuringAnInterludeAndFromOtherTags) {
  given_.Phase = BattlePhase::WaveIntro;
  // Both objects lie on the car from the first step: a bike during an interlude, and a collider
  // whose tag is not that of a bike.
  OpenCar(R"({"template": "bike", "name": "Bike", "position": [0, -3]},
             {"name": "Thing", "tag": "Boss", "layer": "Boss", "position": [0, -3],
              "components": {"Collider2D": {"size": [1, 1]}}})");
  FixedSteps(1);
  EXPECT_TRUE(t().Find("Bike"));
  B().Phase = BattlePhase::Wave;
  // Ramming acts when an overlap begins. This one began in the intro, so the change to the wave
  // phase does not make it count later.
  FixedSteps(5);
  EXPECT_TRUE(t().Find("Bike")) << "the overlap began during the interlude";
  EXPECT_TRUE(t().Find("Thing"));
  EXPECT_TRUE(t().Game->GetTrace().Events("bike").empty());
  // Other sources of damage may appear in the trace; only a ram is ruled out.
  for (const auto& hit : t().Game->GetTrace().Events("player_hit")) EXPECT_NE(hit["source"], "ram");
}

TEST_F(PlayerCarTest, TheTargetIsTheNearestBikeInThreeDimensionsThenTheBoss) {
  // The car is at (0, -3). Near and Twin tie; Near is listed first. Deep is nearest on the
  // screen but far in depth.
  OpenCar(Tagged("Far", "Enemy", {0, 2, 0}) + ", " + Tagged("Near", "Enemy", {1, -3, 0}) + ", " +
          Tagged("Twin", "Enemy", {-1, -3, 0}) + ", " + Tagged("Deep", "Enemy", {0.5f, -3, 5}) +
          ", " + Tagged("Boss", "Boss", {0, 3, 0}));
  // From the car, Near and Twin are 1 away, Far is 5, Deep is about 5.02 through its depth of 5,
  // and Boss is 6. The tie goes to the one listed first.
  t().Frames(1);
  EXPECT_EQ(B().ClosestEnemy.Get(), t().Find("Near"));
  t().Game->GetWorld().Destroy(*t().Find("Near"));
  t().Frames(1);
  EXPECT_EQ(B().ClosestEnemy.Get(), t().Find("Twin"));
  t().Game->GetWorld().Destroy(*t().Find("Twin"));
  t().Frames(1);
  EXPECT_EQ(B().ClosestEnemy.Get(), t().Find("Far")) << "Deep is farther in depth";
  for (const char* name : {"Deep", "Far"}) t().Game->GetWorld().Destroy(*t().Find(name));
  t().Frames(1);
  EXPECT_EQ(B().ClosestEnemy.Get(), t().Find("Boss")) << "the boss once no bike is left";

  // Taken as a reference because the boss is destroyed below.
  ObjectRef boss = t().Find("Boss")->Ref();
  B().Phase = BattlePhase::WaveIntro;
  t().Frames(1);
  EXPECT_EQ(B().ClosestEnemy.Get(), boss.Get()) << "kept during an interlude";
  // Checked without running a frame, so it is the stored reference that turns empty, not a new
  // search that clears it.
  t().Game->GetWorld().Destroy(*boss.Get());
  EXPECT_FALSE(B().ClosestEnemy) << "a destroyed target counts as none";
  B().Phase = BattlePhase::Wave;
  t().Frames(1);
  EXPECT_FALSE(B().ClosestEnemy);
}

TEST_F(PlayerCarTest, InTheBattleTheCarSteersThroughTheIntroAndFiresOnceTheWaveStarts) {
  t().Profile->SetInt("GameMode", 0);
  t().Profile->SetInt("CurentLevel", 1);
  t().Profile->SetInt("Cars", 1);
  t().Profile->SetInt("Gun2", 1);
  t().Profile->SetInt("ProjectileForGun2", 1);
  // Loads the real battle scene instead of the small one from OpenCar, so the profile alone
  // decides the car, its guns and the mode.
  t().Game->GetScenes().LoadScene(2);
  t().Frames(1);
  ASSERT_TRUE(Car());
  EXPECT_EQ(Car()->GetComponent<SpriteRenderer>()->Picture.Name, "car1_top");
  ASSERT_TRUE(B().Interlude());
  t().Game->GetInput().SetPointerWorld(true, {1.5f, -2.0f});
  int frames = 0;
  // Ends when the intro does, or after 200 frames so that a stuck intro fails at the check that
  // follows.
  while (B().Interlude() && frames < 200) {
    t().Frames(1, kFrame30);
    ++frames;
    ASSERT_TRUE(Shots().empty()) << "no volley during the intro, frame " << frames;
  }
  ASSERT_FALSE(B().Interlude());
  EXPECT_NEAR(CarAt().x, 1.5f, 0.05f);
  EXPECT_NEAR(CarAt().y, -2.0f, 0.05f);
  // Nine frames hold the first volley, due on the eighth, and stop well before the second.
  t().Frames(9, kFrame30);
  std::vector<SceneObject*> shots = Shots();
  ASSERT_EQ(shots.size(), 7u) << "one volley: two top guns and the front right gun";
  // The top guns come first with four shots of kind 0, which their missing profile entries give
  // them; the three of kind 1 are from gun 2.
  for (size_t i = 0; i < shots.size(); ++i)
    EXPECT_EQ(shots[i]->Name(), i < 4 ? "ShotPlayer0" : "ShotPlayer1");
  EXPECT_EQ(B().PlayerCarTransform.Get(), Car());
}

TEST_F(PlayerCarTest, TheBossFightMoveEndsAtItsPositionWhateverTheSpeedStat) {
  // Even without the boost, 317 gives a share of 0.951 + 0.047 = 0.998 and 318 gives 1.001, so
  // these two lie on either side of covering the whole way in one step. The larger values would
  // shoot far past the aim, and the last is the largest int.
  for (int speed : {317, 318, 400, 100000, 2147483647}) {
    SCOPED_TRACE(speed);
    Fresh();
    t().Profile->SetInt("Speed", speed);
    t().Profile->SetInt("BoostSpeed", 3);
    given_.Phase = BattlePhase::WaveIntro;
    OpenCar();
    FixedSteps(1);
    // Starts left of the steering range and near its top, so the car has to cross nearly the whole
    // field.
    Car()->GetTransform().SetPosition({-2.6f, 3.0f, 0.0f});
    B().Phase = BattlePhase::PlayerMove;
    int steps = 0;
    while (B().InterludeMovePlayer() && steps < 1000) {
      FixedSteps(1);
      ++steps;
    }
    // However large the share, the car must arrive within 400 steps and not swing about its aim.
    EXPECT_LE(steps, 400);
    EXPECT_EQ(CarAt(), (Vector3{2.03f, -4.0f, 0.0f}));
  }
}
