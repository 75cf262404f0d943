// The boss car on the real battle scene: its entry, looks and health, following the player's car,
// damage (sticky shots included) and its death.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "Image.h"
#include "ProfileStore.h"
#include "Random.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"
#include "enemies/EnemyCar.h"
#include "enemies/ProjectileSticky.h"

namespace {

// The real battle scene, with the boss summoned straight
// after the first frame: the wave intro is dropped and the director is told that the player's
// car has reached its place, so no bike ever rides.
class BossBattle {
 public:
  BossBattle(int mode, int level, const std::function<void(ProfileStore&)>& profile = {}) {
    t.Profile->SetInt("GameMode", mode);
    // The battle starts on one of the ten levels; Extreme waves beyond them are reached in play.
    t.Profile->SetInt("CurentLevel", std::clamp(level, 1, 10));
    if (profile) profile(*t.Profile);
    t.Game->GetScenes().OpenTree(t.Assets->LoadScene("battle.json"), 2,
                                 SceneManager::LoadMode::Single);
    t.Frames(1);
    BattleOf(t).WaveNumber = level;
    car_ = t.Find("PlayerCar")->Ref();
  }

  // The director creates the boss in this frame; it starts in the next. `seed`, when given,
  // seeds the draws of the boss's set-up.
  void Summon(int seed = -1) {
    BattleOf(t).Phase = BattlePhase::PlayerMoved;
    t.Frames(1);
    if (seed >= 0) t.Game->GetRandom().Seed(static_cast<uint32_t>(seed));
  }
  // Frames until `done` holds, at most `limit`; the number run.
  template <class F>
  int RunUntil(F done, int limit = 2000, float dt = 1.0f / 60.0f) {
    int n = 0;
    while (!done() && n < limit) {
      t.Frames(1, dt);
      ++n;
    }
    return n;
  }
  void RunToPosition() {
    RunUntil([&] { return !Events("boss", "in_position").empty(); });
    ASSERT_FALSE(Events("boss", "in_position").empty());
  }

  SceneObject* Boss() { return t.Game->GetWorld().FindWithTag("Boss"); }
  EnemyCar* Script() { return Boss() ? Boss()->GetComponent<EnemyCar>() : nullptr; }
  SceneObject* Car() { return car_.Get(); }
  Image* Bar() {
    SceneObject* bar = t.Find("Canvas/BossHealthImage");
    return bar ? bar->GetComponent<Image>() : nullptr;
  }
  std::vector<nlohmann::json> Events(const std::string& name, const std::string& action = "") {
    std::vector<nlohmann::json> out;
    for (const auto& e : t.Game->GetTrace().Events(name))
      if (action.empty() || e["action"] == action) out.push_back(e);
    return out;
  }
  std::vector<nlohmann::json> Hits(int weapon) {
    std::vector<nlohmann::json> out;
    for (const auto& e : Events("hit"))
      if (e["target"] == "boss" && e["weapon"] == weapon) out.push_back(e);
    return out;
  }
  std::vector<SceneObject*> Named(const std::string& name) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : t.Game->GetWorld().Objects())
      if (!o->IsDestroyed() && o->Name() == name) out.push_back(o);
    return out;
  }

  TestEngine t{RegisterGameScripts, true};

 private:
  ObjectRef car_;
};

std::function<void(ProfileStore&)> Power(int power) {
  return [power](ProfileStore& p) { p.SetInt("Power", power); };
}

}  // namespace

TEST(BossTest, DrivesUpTurnsToFaceDownAndThenResumesTheBattle) {
  BossBattle b(0, 1);
  // The director's own road to the boss: the car drives to its place at the right, then the
  // boss is created.
  BattleOf(b.t).Phase = BattlePhase::PlayerMove;
  b.RunUntil([&] { return b.Boss() != nullptr; }, 600);
  ASSERT_TRUE(b.Boss());
  EXPECT_EQ(b.Car()->GetTransform().Position(), (Vector3{2.03f, -4.0f, 0.0f}));
  EXPECT_EQ(b.Boss()->GetTransform().Position(), (Vector3{-2.15f, -7.0f, 0.0f}));
  ASSERT_TRUE(b.Bar()) << "the director shows the bar before the boss";

  // One fixed step covers 3 % of the way to (0, 2.95).
  b.RunUntil([&] { return b.Boss()->GetTransform().Position().y != -7.0f; });
  EXPECT_EQ(b.Events("boss", "summoned").size(), 1u);
  const Vector3 first = b.Boss()->GetTransform().Position();
  EXPECT_NEAR(first.x, -2.15f * 0.97f, 1e-5);
  EXPECT_NEAR(first.y, -7.0f + 9.95f * 0.03f, 1e-5);

  // No following and no volley while it enters, though the car waits at the right.
  float highestX = first.x;
  b.RunUntil([&] {
    highestX = std::max(highestX, b.Boss()->GetTransform().Position().x);
    return !b.Events("boss", "in_position").empty();
  });
  ASSERT_EQ(b.Events("boss", "in_position").size(), 1u);
  EXPECT_LE(highestX, 0.0f);
  EXPECT_TRUE(b.Events("volley").empty());
  EXPECT_FALSE(BattleOf(b.t).Interlude());
  EXPECT_EQ(b.Boss()->GetTransform().Rotation(), 180.0f);
  EXPECT_EQ(b.Boss()->GetTransform().Position(), (Vector3{0.0f, 2.9f, 0.0f}));
  const double entry = b.Events("boss", "in_position")[0]["t"].get<double>() -
                       b.Events("boss", "summoned")[0]["t"].get<double>();
  EXPECT_NEAR(entry, 4.0, 0.1) << "about 3.5 s up the road and half a second to turn";

  // The first volley comes one full pause (1 s on Easy) after the entry ends.
  b.RunUntil([&] { return !b.Events("volley").empty(); }, 200);
  ASSERT_FALSE(b.Events("volley").empty());
  const double pause = b.Events("volley")[0]["t"].get<double>() -
                       b.Events("boss", "in_position")[0]["t"].get<double>();
  EXPECT_NEAR(pause, 1.0, 1.5 / 60.0);
}

TEST(BossTest, APlayerDestroyedDuringTheEntryKeepsTheInterlude) {
  BossBattle b(0, 1);
  b.Summon();
  b.t.Frames(30);
  // What the director does when the player's car is destroyed.
  BattleOf(b.t).Dead = true;
  BattleOf(b.t).Phase = BattlePhase::Outcome;
  b.RunToPosition();
  EXPECT_TRUE(BattleOf(b.t).Interlude())
      << "the game-over countdown runs only inside the interlude";
  b.t.Frames(120);
  EXPECT_TRUE(b.Events("volley").empty());
}

TEST(BossTest, LookAndHealthFollowTheLevelAndMode) {
  struct Case {
    int Mode, Level;
    float HealthMax;
  };
  for (const Case c : {Case{0, 1, 100}, Case{1, 4, 130}, Case{2, 10, 160}, Case{3, 11, 190}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " level " << c.Level);
    BossBattle b(c.Mode, c.Level);
    const int seed = 5;
    b.Summon(seed);
    b.t.Frames(1);
    ASSERT_TRUE(b.Script());
    // Beyond the tenth level the look is drawn, after the first gun group.
    Random replay(seed);
    replay.Range(0, 3);
    const int look = c.Level <= 10 ? c.Level - 1 : replay.Range(0, 10);
    EXPECT_EQ(b.Boss()->GetComponent<SpriteRenderer>()->Picture.Name,
              "boss" + std::to_string(look));
    for (const char* gun : {"Gun0TopRight", "Gun0TopLeft", "Gun1FrontRight", "Gun1FrontLeft",
                            "Gun2BackRight", "Gun2BackLeft"})
      EXPECT_TRUE(b.Boss()->FindChild(gun)->ActiveInHierarchy()) << gun;

    b.t.Frames(1);
    EXPECT_FLOAT_EQ(b.Bar()->FillAmount, 1.0f);
    b.Script()->Damage(0);
    b.t.Frames(1);
    const float amount = b.Hits(0).back()["amount"].get<float>();
    EXPECT_NEAR(b.Bar()->FillAmount, 1.0f - amount / c.HealthMax, 1e-5);
  }
}

TEST(BossTest, HitsFollowTheCombatFormulas) {
  struct Case {
    int Mode, Level, Power, Weapon;
    float Amount;
  };
  for (const Case c :
       {Case{0, 1, 0, 0, 1.5f / 1.1f}, Case{3, 10, 0, 0, 0.3f}, Case{1, 5, 50, 2, 1.6f / 2.5f},
        Case{2, 3, 0, 3, 0.0f}, Case{0, 1, 0, 9, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " weapon " << c.Weapon);
    BossBattle b(c.Mode, c.Level, Power(c.Power));
    b.Summon();
    b.t.Frames(1);
    b.Script()->Damage(c.Weapon);
    ASSERT_EQ(b.Hits(c.Weapon).size(), 1u);
    EXPECT_NEAR(b.Hits(c.Weapon)[0]["amount"].get<float>(), c.Amount, 1e-5);
  }
}

TEST(BossTest, FallsToThe74thPlainHitOnTheFirstEasyLevel) {
  BossBattle b(0, 1);
  b.Summon();
  b.t.Frames(1);
  for (int i = 0; i < 73; ++i) b.Script()->Damage(0);
  b.t.Frames(1);
  ASSERT_TRUE(b.Boss());
  EXPECT_GT(b.Bar()->FillAmount, 0.0f);
  b.Script()->Damage(0);
  b.t.Frames(1);
  EXPECT_FALSE(b.Boss());
  EXPECT_EQ(b.Events("boss", "destroyed").size(), 1u);
}

TEST(BossTest, AnUnknownModeIsLoggedOnEveryHit) {
  BossBattle b(0, 1);
  b.Summon();
  b.t.Frames(1);
  BattleOf(b.t).GameMode = 4;
  b.Script()->Damage(0);
  b.Script()->Damage(1);
  const auto& lines = b.t.Game->GetLog().Captured();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const auto& l) { return l.Text == "EnemyCar: Failed To Set temparmor!"; }),
      2);
}

TEST(BossTest, ABossDestroyedAfterTheCarAddsNothingToTheScore) {
  BossBattle b(3, 1, Power(100000));
  b.Summon();
  b.RunToPosition();
  b.t.Frames(10);
  BattleOf(b.t).Score = 40;
  BattleOf(b.t).HealthCurrent = 0.0f;
  b.t.Frames(1);
  ASSERT_TRUE(BattleOf(b.t).Dead);
  b.Script()->Damage(0);
  b.t.Frames(1);
  EXPECT_EQ(b.Events("boss", "destroyed").size(), 1u);
  EXPECT_EQ(BattleOf(b.t).Score, 40);
}

TEST(BossTest, DeathExplodesScoresAndTellsTheDirector) {
  for (int mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    BossBattle b(mode, 1, Power(100000));
    b.Car()->SetActive(false);
    b.Summon();
    b.RunToPosition();
    b.t.Frames(10);
    ASSERT_FALSE(BattleOf(b.t).Interlude());
    b.Script()->Damage(0);
    b.t.Frames(1);
    EXPECT_FALSE(b.Boss());
    EXPECT_EQ(b.Events("boss", "destroyed").size(), 1u);
    EXPECT_EQ(BattleOf(b.t).Score, 2 * mode + 2);
    EXPECT_TRUE(BattleOf(b.t).BossDead());
    EXPECT_TRUE(BattleOf(b.t).Interlude());
    EXPECT_FLOAT_EQ(b.Bar()->FillAmount, 0.0f);
    const auto explosions = b.Named("BossExplosion");
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0]->GetTransform().Position(), (Vector3{0.0f, 2.9f, 0.0f}));
    EXPECT_EQ(explosions[0]->GetTransform().Rotation(), 0.0f);
    b.t.Frames(61);
    EXPECT_TRUE(b.Named("BossExplosion").empty()) << "the explosion removes itself";
  }
}

TEST(BossTest, FollowsTheCarAlongTheTopWithinTheRoad) {
  BossBattle b(0, 1);
  b.Car()->SetActive(false);  // no shots, so that the boss lives on
  b.Summon();
  b.RunToPosition();
  SceneObject* car = b.Car();
  car->GetTransform().SetPosition({2.0f, -3.2f, 0.0f});
  // One step at a time: the first moves the boss by 2 x 0.5 x 0.02.
  const float x0 = b.Boss()->GetTransform().Position().x;
  ASSERT_EQ(x0, 0.0f);
  b.t.Frames(1, 0.02f);
  EXPECT_NEAR(b.Boss()->GetTransform().Position().x, 0.02f, 1e-6);
  EXPECT_FLOAT_EQ(b.Boss()->GetTransform().Position().y, 2.9f);

  car->GetTransform().SetPosition({2.9f, -3.2f, 0.0f});
  float highest = 0.0f;
  for (int i = 0; i < 600; ++i) {
    b.t.Frames(1);
    highest = std::max(highest, b.Boss()->GetTransform().Position().x);
  }
  EXPECT_FLOAT_EQ(highest, 2.03f);
  car->GetTransform().SetPosition({-2.9f, -3.2f, 0.0f});
  b.t.Frames(600);
  EXPECT_FLOAT_EQ(b.Boss()->GetTransform().Position().x, -2.03f);
}

TEST(BossTest, StuckTickHitsWithEveryStickyShotEveryHalfSecond) {
  BossBattle b(0, 1, Power(50));
  b.Summon();
  b.t.Frames(1);
  // Ten sticky shots: the tick takes (0.1 x 10 + 1) / 1.1, also during the entry.
  b.Script()->StickyStuck = 10;
  std::vector<int64_t> tickFrames;
  std::vector<ObjectRef> firstSparks;
  for (int i = 0; i < 125 && tickFrames.size() < 4; ++i) {
    const size_t before = b.Hits(3).size();
    b.t.Frames(1);
    if (b.Hits(3).size() == before) continue;
    tickFrames.push_back(b.t.Game->GetTime().FrameCount);
    EXPECT_NEAR(b.Hits(3).back()["amount"].get<float>(), 2.0f / 1.1f, 1e-5);
    // Two sparks in front of the car, one at each sticky point; the new ones have not started.
    std::vector<SceneObject*> sparks = b.Named("BossStuck");
    std::erase_if(sparks, [](SceneObject* s) { return s->AllScriptsStarted(); });
    ASSERT_EQ(sparks.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
      const Vector3 at =
          b.Boss()->FindChild("StickySpawnpoint" + std::to_string(p))->GetTransform().Position();
      EXPECT_NEAR(sparks[p]->GetTransform().Position().x, at.x, 1e-5);
      EXPECT_NEAR(sparks[p]->GetTransform().Position().y, at.y, 1e-5);
      EXPECT_EQ(sparks[p]->GetTransform().Position().z, -1.0f);
      if (tickFrames.size() == 1) firstSparks.push_back(sparks[p]->Ref());
    }
    if (tickFrames.size() == 2) {
      EXPECT_TRUE(firstSparks[0] && firstSparks[1]) << "half a second old";
    }
  }
  ASSERT_EQ(tickFrames.size(), 4u);
  EXPECT_TRUE(b.Events("boss", "in_position").empty()) << "still entering";
  for (size_t i = 1; i < tickFrames.size(); ++i)
    EXPECT_NEAR(static_cast<double>(tickFrames[i] - tickFrames[i - 1]), 30.0, 1.0);
  EXPECT_FALSE(firstSparks[0] || firstSparks[1]) << "gone a second after they appeared";
}

TEST(BossTest, StickyShotsFromTheCarFeedTheTickBeyondTheNineTheyKeep) {
  BossBattle b(0, 1, [](ProfileStore& p) {
    p.SetInt("ProjectileForGun0", 3);
    p.SetInt("ProjectileForGun1", 3);
  });
  b.Summon();
  b.RunToPosition();
  auto stuckOnBoss = [&] {
    int n = 0;
    for (SceneObject* c : b.Boss()->Children())
      if (!c->IsDestroyed() && c->GetComponent<ProjectileSticky>()) ++n;
    return n;
  };
  int ticksBeyondNine = 0;
  for (int i = 0; i < 600 && ticksBeyondNine < 2; ++i) {
    const size_t before = b.Hits(3).size();
    b.t.Frames(1);
    ASSERT_TRUE(b.Boss());
    EXPECT_LE(stuckOnBoss(), 9);
    if (b.Hits(3).size() == before) continue;
    const int count = b.Script()->StickyStuck;
    EXPECT_NEAR(b.Hits(3).back()["amount"].get<float>(), 0.1f * static_cast<float>(count) / 1.1f,
                1e-5);
    if (count > 9) ++ticksBeyondNine;
  }
  EXPECT_EQ(ticksBeyondNine, 2);
  EXPECT_EQ(stuckOnBoss(), 9);
}
