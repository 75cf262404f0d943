// The player's six shot kinds: flight, bounds, hits and each kind's own rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "Body2D.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "World.h"
#include "battle/CombatFormulas.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

namespace {

// Drops shots made from the shot_player0 to shot_player5 templates into a small scene, steps the
// frames by hand and reads the outcome from the world and from the "hit" events of the trace. Open
// loads the scene first and then copies given_ over the battle state, so a test changes given_ and
// the profile before Open and the battle state after it. Shots and effects can be destroyed within
// a frame, so tests hold them through an ObjectRef, which turns false once the object is gone.
// Only the last test has a car fire; the others place shots directly with Shoot.
class PlayerShotTest : public ::testing::Test {
 protected:
  // A new engine for each row of a table.
  void Fresh() {
    // given_ goes back with the engine, so a change made for one row cannot reach the next.
    // SceneObject pointers taken before this call are dead after it.
    given_ = FirstWaveFight();
    engine_ = std::make_unique<TestEngine>(RegisterGameScripts, true);
  }
  TestEngine& t() { return *engine_; }
  BattleState& B() { return BattleOf(t()); }

  // The objects in a battle as given_ says.
  void Open(const std::string& objects = "") {
    // The director is always in the list, so the comma is added only when more objects follow; a
    // trailing one would not be valid JSON.
    t().Open(R"({"objects": [)" + std::string(kIdleDirector) + (objects.empty() ? "" : ", ") +
                 objects + "]}",
             2);
    // Done after loading, so it replaces whatever loading left in the battle state.
    B() = given_;
  }
  // The kind picks the template by its number, 0 to 5. Take a Ref() at once if the shot is needed
  // after a frame has run.
  SceneObject* Shoot(int kind, Vector3 at, float rotation) {
    return t().Game->Instantiate(t().Assets->LoadTemplate("shot_player" + std::to_string(kind)), at,
                                 rotation);
  }
  // Compares whole names, so asking for "ShotPlayer2" does not also find "ShotPlayer2Half".
  std::vector<SceneObject*> Named(const std::string& name) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : t().Game->GetWorld().Objects())
      if (o->Name() == name) out.push_back(o);
    return out;
  }
  std::vector<nlohmann::json> Hits() { return t().Game->GetTrace().Events("hit"); }

  std::unique_ptr<TestEngine> engine_ = std::make_unique<TestEngine>(RegisterGameScripts, true);
  // The battle Open puts the objects in.
  BattleState given_ = FirstWaveFight();
};

std::string Bike(const std::string& name, Vector2 at) {
  return R"({"template": "bike", "name": ")" + name + R"(", "position": [)" + std::to_string(at.x) +
         ", " + std::to_string(at.y) + "]}";
}

// The z of the cross product of the direction to the target and the facing.
float Deflection(const Transform& shot, Vector2 target) {
  // With both vectors of unit length this is the sine of the angle between them: 0 dead ahead, 1
  // for a target square to the right (d = (1, 0), f = (0, 1)) and negative for one on the left.
  Vector2 d = (target - shot.Position().XY()).Normalized();
  Vector2 f = shot.Up();
  return d.x * f.y - d.y * f.x;
}

// Indexed by shot kind. Entry 3 is blank because a sticky shot makes no explosion, so the test
// that looks names up here leaves kind 3 out.
const char* const kExplosions[] = {"ExplosionPurple", "ExplosionYellow", "ExplosionPurple", "",
                                   "ExplosionBlue",   "ExplosionGreen"};

}  // namespace

TEST_F(PlayerShotTest, EveryKindStaysOnABoundAndGoesJustBeyondItInTheSameFrame) {
  struct Case {
    Vector3 at;
    float rotation;
    bool stays;
  };
  // At the top and bottom the shots face inward, so flight cannot carry a staying shot out. Those
  // at 5.21 and -5.21 face inward too and must still go, so the check has to see them before
  // flight could bring them back inside.
  const Case cases[] = {{{3.0f, 0.0f, 0.0f}, 0.0f, true},     {{-3.0f, 0.0f, 0.0f}, 0.0f, true},
                        {{0.0f, 5.2f, 0.0f}, 180.0f, true},   {{0.0f, -5.2f, 0.0f}, 0.0f, true},
                        {{3.01f, 0.0f, 0.0f}, 0.0f, false},   {{-3.01f, 0.0f, 0.0f}, 0.0f, false},
                        {{0.0f, 5.21f, 0.0f}, 180.0f, false}, {{0.0f, -5.21f, 0.0f}, 0.0f, false}};
  Open();
  for (int kind = 0; kind < 6; ++kind) {
    for (const Case& c : cases) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " at " + std::to_string(c.at.x) + ", " +
                   std::to_string(c.at.y));
      ObjectRef shot = Shoot(kind, c.at, c.rotation)->Ref();
      t().Frames(1);
      EXPECT_EQ(static_cast<bool>(shot), c.stays);
      // One engine serves all 48 rounds, so a survivor is removed before the next shot is made.
      if (shot) t().Game->GetWorld().Destroy(*shot.Get());
    }
  }
}

TEST_F(PlayerShotTest, AHitExplodesInTheKindsColourAndDamagesTheTargetOnce) {
  struct Target {
    const char* tag;
    std::string object;
    // The y of the target's underside, where a shot coming from below meets it: 0 - 0.4 for the
    // bike and 2.9 - 1.15 = 1.75 for the boss.
    float lowerEdge;
  };
  const Target targets[] = {
      {"bike", Bike("Target", {0.0f, 0.0f}), -0.4f},
      {"boss", R"({"template": "boss", "name": "Target", "position": [0, 2.9], "rotation": 180})",
       2.9f - 1.15f}};
  for (const Target& target : targets) {
    // Kind 3 sticks instead of exploding and has its own tests below.
    for (int kind : {0, 1, 2, 4, 5}) {
      SCOPED_TRACE(std::string(target.tag) + " " + std::to_string(kind));
      // Hits() and Named() must see this round's events and effects alone.
      Fresh();
      // The decoy stands for the player's car, pick-ups and other shots: tags the shots ignore.
      Open(target.object + R"(, {"name": "Decoy", "tag": "Player", "position": [0, )" +
           std::to_string(target.lowerEdge - 0.3f) +
           R"(], "components": {"Collider2D": {"size": [0.4, 0.1]}}})");
      // The shot starts inside the decoy, so it touches it before it can reach the target. The
      // turn of 10 degrees lets the effect's rotation be told from an unturned one.
      ObjectRef shot = Shoot(kind, {0.1f, target.lowerEdge - 0.3f, 0.0f}, 10.0f)->Ref();
      int frames = 0;
      // The limit makes a shot that misses fail the assertion below instead of looping for ever.
      while (Hits().empty() && frames < 60) {
        t().Frames(1);
        ++frames;
      }
      ASSERT_EQ(Hits().size(), 1u);
      EXPECT_EQ(Hits()[0]["target"], target.tag);
      EXPECT_EQ(Hits()[0]["weapon"], kind);
      EXPECT_EQ(static_cast<bool>(shot), kind == 1) << "only the penetrating shot flies on";
      std::vector<SceneObject*> effects = Named(kExplosions[kind]);
      ASSERT_EQ(effects.size(), 1u);
      const Transform& effect = effects[0]->GetTransform();
      EXPECT_EQ(effect.Position().z, -1.0f);
      EXPECT_NEAR(effect.Position().y, target.lowerEdge, 0.1f) << "where the shot touched";
      EXPECT_NEAR(effect.Rotation(), 10.0f, 1e-4) << "turned as the shot was";
      // The reference effect points into an object that is gone after the wait, so only this ref
      // may be asked then.
      ObjectRef gone = effects[0]->Ref();
      t().Frames(61);
      EXPECT_FALSE(gone) << "removed 1 s after it was made";
      EXPECT_TRUE(Named("ShotPlayer2Half").empty()) << "a splitting shot that hit never splits";
    }
  }
}

TEST_F(PlayerShotTest, APenetratingShotDamagesThreeBikesInARowAndEndsOnlyAtTheBounds) {
  Open(Bike("A", {0.0f, -1.0f}) + ", " + Bike("B", {0.0f, 0.0f}) + ", " + Bike("C", {0.0f, 1.0f}));
  ObjectRef shot = Shoot(1, {0.0f, -2.0f, 0.0f}, 0.0f)->Ref();
  // Each effect lasts 1 s, so collect them as they appear.
  std::vector<ObjectHandle> effects;
  // Stops short of the bound at 5.2, while the shot should still be alive. If it was destroyed
  // early the loop ends too, and the assertion below reports it.
  while (shot && shot->GetTransform().Position().y < 5.0f) {
    t().Frames(1);
    // An effect is listed in every frame it lives, so only handles not seen before are added.
    for (SceneObject* e : Named("ExplosionYellow"))
      if (std::find(effects.begin(), effects.end(), e->Handle()) == effects.end())
        effects.push_back(e->Handle());
  }
  ASSERT_TRUE(shot);
  ASSERT_EQ(Hits().size(), 3u);
  for (const auto& hit : Hits()) EXPECT_EQ(hit["weapon"], 1);
  EXPECT_EQ(effects.size(), 3u);
  EXPECT_TRUE(t().Find("A") && t().Find("B") && t().Find("C"));
  // From y 5.0 to the bound is 0.2 units, which ten frames of 1/60 s cover at any speed above 1.2
  // units a second.
  t().Frames(10);
  EXPECT_FALSE(shot);
}

TEST_F(PlayerShotTest, ASplittingShotBecomesTwoHalvesTenDegreesApartAtHalfASecond) {
  Open();
  SceneObject* parent = Shoot(2, {0.0f, -5.0f, 0.0f}, 10.0f);
  parent->GetTransform().LocalScale = {1.25f, 1.0f, 1.25f};  // as a top gun fires it
  ObjectRef shot = parent->Ref();
  // Three steps make 0.375 s and the fourth makes exactly 0.5 s. A float holds 0.125 exactly, so
  // no rounding can shift the split to another frame.
  t().Frames(3, 0.125f);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(Named("ShotPlayer2Half").empty());
  Vector3 before = shot->GetTransform().Position();
  t().Frames(1, 0.125f);
  EXPECT_FALSE(shot);
  std::vector<SceneObject*> halves = Named("ShotPlayer2Half");
  ASSERT_EQ(halves.size(), 2u);
  // Both where the parent was, further along its course.
  Vector3 at = halves[0]->GetTransform().Position();
  EXPECT_EQ(halves[1]->GetTransform().Position(), at);
  Vector2 along = (at - before).XY();
  Vector2 course = Vector2{0.0f, 1.0f}.Rotated(10.0f);
  // The parent still flies in the frame in which it splits: the halves appear more than 0.5 units
  // further on, and the next check allows no sideways shift.
  EXPECT_GT(along.Dot(course), 0.5f);
  EXPECT_NEAR(along.x * course.y - along.y * course.x, 0.0f, 1e-4);
  // The parent's 10 degrees less 5 and plus 5, in the order the halves are listed.
  const float turns[] = {5.0f, 15.0f};
  for (size_t i = 0; i < 2; ++i) {
    const Transform& half = halves[i]->GetTransform();
    EXPECT_NEAR(half.Rotation(), turns[i], 1e-4);
    EXPECT_EQ(half.LocalScale, (Vector3{0.8f, 0.8f, 1.0f})) << "the halves' own scale";
  }
  // One more second, twice the time after which the parent split.
  t().Frames(8, 0.125f);
  EXPECT_EQ(Named("ShotPlayer2Half").size(), 2u) << "halves never split";
  EXPECT_TRUE(Named("ShotPlayer2").empty());
}

TEST_F(PlayerShotTest, TheFifthStickyShotOnABikeVanishesButStillRaisesItsTick) {
  // The mode goes into both the battle state and the profile, and before Open, because the bike is
  // made there.
  given_.GameMode = 3;
  t().Profile->SetInt("GameMode", 3);  // four health: the bike outlives the test
  Open(Bike("Bike", {0.0f, 1.0f}));
  std::vector<ObjectRef> shots;
  // Five shots side by side from x -0.16 to 0.16, just under the bike's underside at 1 - 0.4 =
  // 0.6.
  for (int i = 0; i < 5; ++i)
    shots.push_back(Shoot(3, {-0.16f + 0.08f * static_cast<float>(i), 0.55f, 0.0f}, 0.0f)->Ref());
  t().Frames(2);
  SceneObject* bike = t().Find("Bike");
  // The fifth is counted although only four stay on the bike.
  EXPECT_EQ(bike->GetComponent<EnemyBike>()->StickyStuck, 5);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(shots[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(shots[static_cast<size_t>(i)]->Parent(), bike);
  }
  EXPECT_FALSE(shots[4]);
  EXPECT_TRUE(Hits().empty()) << "a sticky shot never calls Damage itself";

  // Both heights are taken after the shots have stuck, so the two movements cover the same frames.
  float bikeY = bike->GetTransform().Position().y;
  float shotY = shots[0]->GetTransform().Position().y;
  // 32 frames of 1/60 s are about 0.53 s, enough for the first tick to deal its damage.
  t().Frames(32);
  ASSERT_FALSE(Hits().empty());
  EXPECT_FLOAT_EQ(Hits()[0]["amount"].get<float>(), 0.5f / CombatFormulas::DifficultyDivisor(3, 1));
  float moved = bike->GetTransform().Position().y - bikeY;
  // The bike must really have moved, or the next check would pass with both standing still.
  EXPECT_LT(moved, -0.2f);
  EXPECT_NEAR(shots[0]->GetTransform().Position().y - shotY, moved, 1e-5) << "rides with it";
  EXPECT_TRUE(Named("ExplosionGreen").empty()) << "sticking makes no explosion";
}

TEST_F(PlayerShotTest, AStuckShotCarriedIntoAnotherBikeMovesOverToIt) {
  given_.GameMode = 3;
  t().Profile->SetInt("GameMode", 3);
  Open(Bike("A", {0.0f, 1.0f}) + ", " + Bike("B", {1.5f, 1.0f}));
  ObjectRef shot = Shoot(3, {0.0f, 0.55f, 0.0f}, 0.0f)->Ref();
  t().Frames(2);
  SceneObject* a = t().Find("A");
  SceneObject* b = t().Find("B");
  ASSERT_EQ(shot->Parent(), a);
  // The shot hangs about 0.45 below A's centre. With A at 0.3 above B, it lies about 0.15 below
  // B's centre, well inside B.
  a->GetTransform().SetPosition(b->GetTransform().Position() + Vector3{0.0f, 0.3f, 0.0f});
  t().Frames(2);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->Parent(), b);
  // Losing the shot does not lower A's count, while B's goes up by one.
  EXPECT_EQ(a->GetComponent<EnemyBike>()->StickyStuck, 1);
  EXPECT_EQ(b->GetComponent<EnemyBike>()->StickyStuck, 1);
}

TEST_F(PlayerShotTest, TheBossHoldsNineStickyShotsAndCountsTheTenth) {
  // Facing down at its fighting place, so it does not drive in.
  Open(R"({"template": "boss", "name": "Boss", "position": [0, 2.9], "rotation": 180})");
  std::vector<ObjectRef> shots;
  // Ten shots from x -0.45 to 0.45, just under the boss's lower edge at 1.75.
  for (int i = 0; i < 10; ++i)
    shots.push_back(Shoot(3, {-0.45f + 0.1f * static_cast<float>(i), 1.7f, 0.0f}, 0.0f)->Ref());
  t().Frames(2);
  SceneObject* boss = t().Find("Boss");
  EXPECT_EQ(boss->GetComponent<EnemyCar>()->StickyStuck, 10);
  for (size_t i = 0; i < 9; ++i) {
    ASSERT_TRUE(shots[i]) << i;
    EXPECT_EQ(shots[i]->Parent(), boss);
  }
  EXPECT_FALSE(shots[9]);
}

TEST_F(PlayerShotTest, AGrowingShotGainsOneInEachAxisPerSecond) {
  Open();
  // Starts near the bottom, so that two seconds of flight end inside the bounds.
  SceneObject* shot = Shoot(4, {0.0f, -5.1f, 0.0f}, 0.0f);
  shot->GetTransform().LocalScale = {1.25f, 1.0f, 1.25f};
  ObjectRef ref = shot->Ref();
  // 60 frames of 1/30 s are two seconds, so x and z go from 1.25 to 3.25 and y from 1 to 3.
  t().Frames(60, 1.0f / 30.0f);
  ASSERT_TRUE(ref);
  Vector3 scale = ref->GetTransform().LocalScale;
  EXPECT_NEAR(scale.x, 3.25f, 1e-4);
  EXPECT_NEAR(scale.y, 3.0f, 1e-4);
  EXPECT_NEAR(scale.z, 3.25f, 1e-4);
}

TEST_F(PlayerShotTest, AHomingShotTurnsTowardItsTargetAndKeepsItsLastRateWithoutOne) {
  Open(R"({"name": "Target", "tag": "Enemy", "position": [2, 0]})");
  // An enemy is in the scene, but ClosestEnemy is not set yet: the shot steers by that ref and
  // does not search for itself.
  ObjectRef straight = Shoot(5, {-1.0f, -4.0f, 0.0f}, 0.0f)->Ref();
  t().Frames(10);
  EXPECT_EQ(straight->GetTransform().Rotation(), 0.0f) << "no target: it flies straight";
  EXPECT_EQ(straight->GetComponent<Body2D>()->AngularVelocity, 0.0f);

  // Straight to the right of its facing: full deflection, clockwise.
  B().ClosestEnemy = t().Find("Target")->Ref();
  ObjectRef shot = Shoot(5, {0.0f, 0.0f, 0.0f}, 0.0f)->Ref();
  t().Frames(1);
  Body2D* body = shot->GetComponent<Body2D>();
  // The target is square to the right, so the deflection is 1 and the rate is -200 * 1.
  EXPECT_FLOAT_EQ(body->AngularVelocity, -200.0f);
  t().Frames(5);
  EXPECT_LT(shot->GetTransform().Rotation(), 0.0f);
  EXPECT_NEAR(body->AngularVelocity, -200.0f * Deflection(shot->GetTransform(), {2.0f, 0.0f}),
              1e-3);
  EXPECT_GT(body->AngularVelocity, -200.0f) << "the turn eases as the shot lines up";
  // The velocity is turned along with the shot: always 5 units a second along its facing.
  Vector2 velocity = body->Velocity;
  Vector2 facing = shot->GetTransform().Up() * 5.0f;
  EXPECT_NEAR(velocity.x, facing.x, 1e-5);
  EXPECT_NEAR(velocity.y, facing.y, 1e-5);

  float last = body->AngularVelocity;
  t().Game->GetWorld().Destroy(*t().Find("Target"));
  float before = shot->GetTransform().Rotation();
  t().Frames(6);
  EXPECT_EQ(body->AngularVelocity, last) << "the last rate stays once the target is gone";
  // Six frames hold about five fixed steps of turning.
  EXPECT_NEAR(shot->GetTransform().Rotation() - before, last * 0.1f, std::abs(last) * 0.021f);
}

TEST_F(PlayerShotTest, HomingShotsFromTheCarSteerTowardTheNearestBike) {
  t().Profile->SetInt("ProjectileForGun0", 5);
  t().Profile->SetInt("ProjectileForGun1", 5);
  Open(R"({"template": "player_car", "name": "PlayerCar", "position": [0, -3]},
          {"name": "Target", "tag": "Enemy", "position": [2, 2]})");
  // ClosestEnemy is not set by the test, so the shots can steer only if the running battle finds
  // the target itself.
  t().Frames(9, 1.0f / 30.0f);
  std::vector<SceneObject*> shots = Named("ShotPlayer5");
  ASSERT_EQ(shots.size(), 4u);
  for (SceneObject* shot : shots) {
    float rate = shot->GetComponent<Body2D>()->AngularVelocity;
    EXPECT_LT(rate, 0.0f) << "the target is to the right";
    // Each shot has its own place and facing, so the expected rate is worked out for each.
    EXPECT_NEAR(rate, -200.0f * Deflection(shot->GetTransform(), {2.0f, 2.0f}), 1e-3);
  }
}
