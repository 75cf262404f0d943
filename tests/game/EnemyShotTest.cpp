// Enemy shots: the six flight patterns, the kind-4 split, bounds and the hit on the player's car.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "TestEngine.h"
#include "enemies/ProjectileEnemy.h"

namespace {

// A power of two: the kinds' clocks of 5 x dt land exactly.
constexpr float kDt = 1.0f / 64.0f;

class EnemyShotTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // `objects`, in the first wave's fight with the car at full health.
  void Reset(const std::string& objects = "") {
    t = std::make_unique<TestEngine>(RegisterGameScripts, true);
    t->Open(R"({"objects": [)" + std::string(kIdleDirector) + (objects.empty() ? "" : ", ") +
                objects + "]}",
            2);
    B().HealthMax = B().HealthCurrent = 100.0f;
    B().Phase = BattlePhase::Wave;
    B().WaveNumber = 1;
  }
  BattleState& B() { return BattleOf(*t); }
  void Mode(int mode) {
    t->Profile->SetInt("GameMode", mode);
    B().GameMode = mode;
  }
  // As a shooter fires one straight down the road.
  SceneObject* Shot(int kind, Vector3 at, const std::string& tmpl = "shot_enemy0") {
    SceneObject* s = t->Game->Instantiate(t->Assets->LoadTemplate(tmpl), at, 180.0f);
    s->GetComponent<ProjectileEnemy>()->WeaponType(kind);
    return s;
  }
  std::vector<SceneObject*> Shots() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : t->Game->GetWorld().Objects())
      if (o->GetComponent<ProjectileEnemy>() && !o->IsDestroyed()) out.push_back(o);
    return out;
  }
  void Step(int frames = 1) { t->Frames(frames, kDt); }

  std::unique_ptr<TestEngine> t;
};

}  // namespace

TEST_F(EnemyShotTest, EachKindFliesItsPattern) {
  struct Case {
    const char* What;
    int Mode;
    int Kind;
    int Frames;
    float X, Y, ScaleY;
    float Tolerance;
  };
  // From (0, 4.5) facing down, at 3 + 0.5 x mode. The clock of kinds 1 and 3 keeps the first
  // speed for 13 frames, then the second for 13 and the first for 26, over and over; the body
  // takes up a new speed two frames later, so the first 64 frames fly 41 at the first speed.
  const Case cases[] = {
      {"straight, Easy", 0, 0, 64, 0.0f, 4.5f - 3.0f, 1.0f, 0.03f},
      {"straight, Extreme", 3, 0, 64, 0.0f, 4.5f - 4.5f, 1.0f, 0.03f},
      {"surging on Easy is straight", 0, 1, 64, 0.0f, 4.5f - 3.0f, 1.0f, 0.03f},
      {"surging, Extreme: 4.5 and 6", 3, 1, 64, 0.0f, 4.5f - (41 * 4.5f + 23 * 6.0f) / 64, 1.0f,
       0.03f},
      {"stop-and-go, Medium: 3.5 and 0", 1, 3, 64, 0.0f, 4.5f - 41 * 3.5f / 64, 1.0f, 0.03f},
      {"stop-and-go, Extreme: 4.5 and 0", 3, 3, 64, 0.0f, 4.5f - 41 * 4.5f / 64, 1.0f, 0.03f},
      // 5/64 a frame sideways: seven frames left, one to turn, fourteen right.
      {"weaving, leftmost", 0, 2, 7, -7.0f * 5.0f / 64.0f, 4.5f - 7.0f * 3.0f / 64.0f, 1.0f, 0.03f},
      {"weaving, turned", 0, 2, 8, -7.0f * 5.0f / 64.0f, 4.5f - 8.0f * 3.0f / 64.0f, 1.0f, 0.03f},
      {"weaving, rightmost", 0, 2, 22, 7.0f * 5.0f / 64.0f, 4.5f - 22.0f * 3.0f / 64.0f, 1.0f,
       0.03f},
      // Scale grows by the distance fallen a second: 1 + 4.5 t^2 / 2, up to 5.
      {"growing, 1 s", 3, 5, 64, 0.0f, 4.5f - 4.5f, 1.0f + 2.25f, 0.1f},
      {"growing stops at 5", 3, 5, 100, 0.0f, 4.5f - 4.5f * 100.0f / 64.0f, 5.05f, 0.06f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Reset();
    Mode(c.Mode);
    ObjectRef shot = Shot(c.Kind, {0.0f, 4.5f, 0.0f})->Ref();
    Step(c.Frames);
    ASSERT_TRUE(shot);
    const Transform& tr = shot->GetTransform();
    EXPECT_NEAR(tr.Position().x, c.X, c.Tolerance);
    EXPECT_NEAR(tr.Position().y, c.Y, c.Tolerance);
    EXPECT_NEAR(tr.LocalScale.y, c.ScaleY, c.Tolerance);
    EXPECT_FLOAT_EQ(tr.LocalScale.x, tr.LocalScale.y);
  }
}

TEST_F(EnemyShotTest, KindFourSplitsEveryThreeUnitsFallenUntilItLeaves) {
  Mode(3);
  ObjectRef first = Shot(4, {0.0f, 4.5f, 0.0f}, "shot_enemy4")->Ref();
  int frames = 0;
  while (first && frames < 200) {
    Step();
    ++frames;
  }
  ASSERT_FALSE(first);
  // 3 units at 4.5 a second: 43 frames, plus the frame the body lags behind its speed.
  EXPECT_NEAR(frames, 43, 1);
  std::vector<SceneObject*> halves = Shots();
  ASSERT_EQ(halves.size(), 2u);
  for (SceneObject* h : halves) {
    EXPECT_LT(h->GetTransform().Position().y, 1.5f);
    EXPECT_GT(h->GetTransform().Position().y, 1.3f);
    EXPECT_EQ(h->GetTransform().LocalScale, (Vector3{2.0f, 1.25f, 2.0f}));
  }
  EXPECT_FLOAT_EQ(halves[0]->GetTransform().Rotation(), 205.0f);
  EXPECT_FLOAT_EQ(halves[1]->GetTransform().Rotation(), 155.0f);

  // The halves fall at 4.5 x cos 25 (3 units in 47 frames, from their own start) and split
  // again, as kind 4.
  Step(46);
  EXPECT_EQ(Shots().size(), 2u);
  Step(4);
  std::vector<SceneObject*> quarters = Shots();
  ASSERT_EQ(quarters.size(), 4u);
  for (SceneObject* q : quarters) EXPECT_LT(q->GetTransform().Position().y, -1.5f);

  Step(200);
  EXPECT_TRUE(Shots().empty()) << "every piece leaves the field";
}

TEST_F(EnemyShotTest, BoundsAreInclusive) {
  ObjectRef onEdge = Shot(0, {3.0f, 0.0f, 0.0f})->Ref();
  ObjectRef outside = Shot(0, {3.01f, 0.0f, 0.0f})->Ref();
  ObjectRef below = Shot(0, {0.0f, -5.21f, 0.0f})->Ref();
  Step();
  EXPECT_TRUE(onEdge);
  EXPECT_FALSE(outside);
  EXPECT_FALSE(below);
}

TEST_F(EnemyShotTest, HitOnThePlayersCarTakesArmoredDamageAndExplodes) {
  struct Case {
    int Mode, Wave, Kind, Armor, BoostArmor;
    float Damage;
  };
  // (difficulty divisor + 1 + 0.1 x kind) / armor divisor.
  const Case cases[] = {
      {0, 1, 0, 0, 0, 2.1f},
      {0, 1, 5, 0, 0, 2.6f},
      {3, 10, 2, 50, 0, (5.0f + 1.2f) / 2.0f},
      {1, 4, 7, 0, 3, (2.4f + 1.7f) / 2.0f},  // a number above 5 flies straight
  };
  // An untagged obstacle in the way: the shot flies through it.
  const std::string scene = R"(
    {"name": "Crate", "position": [0, -1], "components": {"Collider2D": {"size": [1, 0.5]}}},
    {"name": "Car", "tag": "Player", "layer": "Player", "position": [0, -3],
     "components": {"Collider2D": {"size": [0.8, 1.4]}}})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    Reset(scene);
    Mode(c.Mode);
    B().WaveNumber = c.Wave;
    t->Profile->SetInt("Armor", c.Armor);
    t->Profile->SetInt("BoostArmor", c.BoostArmor);
    ObjectRef shot = Shot(c.Kind, {0.0f, 0.0f, 0.0f})->Ref();
    int frames = 0;
    while (shot && frames < 200) {
      Step();
      ++frames;
    }
    ASSERT_FALSE(shot);
    EXPECT_FLOAT_EQ(B().HealthCurrent, 100.0f - c.Damage);
    auto hits = t->Game->GetTrace().Events("player_hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["source"], "shot");
    EXPECT_EQ(hits[0]["weapon"], c.Kind);
    EXPECT_FLOAT_EQ(hits[0]["amount"].get<float>(), c.Damage);
    EXPECT_FLOAT_EQ(hits[0]["health"].get<float>(), B().HealthCurrent);
    SceneObject* boom = t->Find("EnemyShotExplosion");
    ASSERT_TRUE(boom);
    EXPECT_FLOAT_EQ(boom->GetTransform().Position().z, -1.0f);
    EXPECT_LT(boom->GetTransform().Position().y, -2.1f) << "where it met the car";
    ObjectRef boomRef = boom->Ref();
    Step(65);
    EXPECT_FALSE(boomRef) << "gone after a second";
  }
}

TEST_F(EnemyShotTest, AnUnknownModeHitsWithoutDifficultyAndSaysSo) {
  Reset(R"({"name": "Car", "tag": "Player", "layer": "Player",
    "components": {"Collider2D": {"size": [0.8, 1.4]}}})");
  B().GameMode = 7;
  B().WaveNumber = 10;
  Shot(1, {0.0f, 0.5f, 0.0f});
  Step(3);
  EXPECT_FLOAT_EQ(B().HealthCurrent, 100.0f - 1.1f);
  EXPECT_TRUE(t->Game->GetLog().HasLine("Projectile: Failed To Set tempdamage!"));
}
