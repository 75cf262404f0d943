// The boss's volleys on the real battle scene: group order by mode, pauses, spreads, the kinds of
// shot per level, and no attack while the player's car is destroyed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "Random.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"

namespace {

struct Volley {
  int Group = -1, Weapon = -1, Shots = 0;
  int64_t Frame = 0;
  // The shots as they left their muzzles: turn away from the boss's facing, and the sprite.
  std::vector<float> Turns;
  std::vector<std::string> Sprites;
  std::vector<ObjectRef> Refs;
  std::vector<Vector3> Starts;
  bool AllDownTheRoad = true, AllScaled = true;
};

// The real battle scene. The player's car is put aside
// (no shots at the boss, no hits on the car) and the boss is summoned straight after the first
// frame, as if the car had just reached its place; the boss's set-up draws come from `seed`.
class BossFight {
 public:
  BossFight(int mode, int level, int seed) {
    t.Profile->SetInt("GameMode", mode);
    // The battle starts on one of the ten levels; Extreme waves beyond them are reached in play.
    t.Profile->SetInt("CurentLevel", std::clamp(level, 1, 10));
    t.Game->GetScenes().OpenTree(t.Assets->LoadScene("battle.json"), 2,
                                 SceneManager::LoadMode::Single);
    t.Frames(1);
    BattleOf(t).WaveNumber = level;
    t.Find("PlayerCar")->SetActive(false);
    BattleOf(t).Phase = BattlePhase::PlayerMoved;
    t.Frames(1);
    t.Game->GetRandom().Seed(static_cast<uint32_t>(seed));
    shotLayer_ = t.Assets->LayerNumber("EnemyShot");
    for (int i = 0; i < 600 && t.Game->GetTrace().Events("boss").size() < 2; ++i) Step();
    EXPECT_EQ(t.Game->GetTrace().Events("boss").size(), 2u) << "summoned and in position";
  }

  // One frame; a volley in it is added to `Volleys` with the shots it made.
  void Step() {
    const uint64_t last = LastSerial();
    const size_t before = t.Game->GetTrace().Events("volley").size();
    t.Frames(1);
    const auto events = t.Game->GetTrace().Events("volley");
    if (events.size() == before) return;
    const auto& e = events.back();
    Volley v;
    v.Group = e["group"].get<int>();
    v.Weapon = e["weapon"].get<int>();
    v.Shots = e["shots"].get<int>();
    v.Frame = t.Game->GetTime().FrameCount;
    SceneObject* boss = t.Game->GetWorld().FindWithTag("Boss");
    const Transform& b = boss->GetTransform();
    for (SceneObject* o : t.Game->GetWorld().Objects()) {
      // New shots at the boss's muzzles; halves of older splitting shots appear far below.
      if (o->Serial() <= last || o->Layer != shotLayer_ || o->Parent()) continue;
      const Transform& s = o->GetTransform();
      if (Vector2::Distance(s.Position().XY(), b.Position().XY()) > 1.5f) continue;
      v.Turns.push_back(s.Rotation() - b.Rotation());
      auto* r = o->GetComponent<SpriteRenderer>();
      v.Sprites.push_back(r ? r->Picture.Name : "");
      v.Refs.push_back(o->Ref());
      v.Starts.push_back(s.Position());
      v.AllDownTheRoad = v.AllDownTheRoad && s.Up().y < -0.8f;
      v.AllScaled = v.AllScaled && s.LocalScale == (Vector3{2.0f, 1.25f, 2.0f});
    }
    Volleys.push_back(std::move(v));
  }
  void StepUntilVolleys(size_t n, int limit = 3000) {
    for (int i = 0; i < limit && Volleys.size() < n; ++i) Step();
    ASSERT_GE(Volleys.size(), n);
  }
  std::vector<int> Groups() const {
    std::vector<int> out;
    for (const Volley& v : Volleys) out.push_back(v.Group);
    return out;
  }

  TestEngine t{RegisterGameScripts, true};
  std::vector<Volley> Volleys;

 private:
  uint64_t LastSerial() const {
    uint64_t s = 0;
    for (SceneObject* o : t.Game->GetWorld().Objects()) s = std::max(s, o->Serial());
    return s;
  }
  int shotLayer_ = -1;
};

// A seed whose first draw of a gun group (0 to 2) is `group`.
int SeedStartingAt(int group) {
  for (int seed = 1;; ++seed) {
    Random r(static_cast<uint32_t>(seed));
    if (r.Range(0, 3) == group) return seed;
  }
}

const std::vector<float> kNarrow{-0.5f, -2.0f, 2.0f, 0.5f};
const std::vector<float> kWide{-12.0f, -32.0f, 32.0f, 12.0f};
const std::vector<float> kFront{5.0f, 0.0f, -5.0f, -5.0f, 0.0f, 5.0f};
const std::vector<float> kBack{0.0f, 0.0f};

const std::vector<std::vector<std::string>> kMuzzles{
    {"SpawnpointTopRightLeft", "SpawnpointTopRightRight", "SpawnpointTopLeftLeft",
     "SpawnpointTopLeftRight"},
    {"SpawnpointRightFront1", "SpawnpointRightFront2", "SpawnpointRightFront3",
     "SpawnpointLeftFront1", "SpawnpointLeftFront2", "SpawnpointLeftFront3"},
    {"SpawnpointBackRight", "SpawnpointBackLeft"}};

void ExpectTurns(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << i;
}

}  // namespace

TEST(BossAttackTest, GroupsTakeTurnsByModeWithTheirSpreadsAndPauses) {
  struct Case {
    int Mode, Start;
    std::vector<int> Groups;
    int PauseFrames;
  };
  const std::vector<Case> cases{
      {2, 0, {0, 0, 1, 2, 0, 0, 1, 2}, 30},
      {0, 2, {1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1}, 60},
      {1, 1, {0, 0, 1, 1, 2, 2, 0, 0, 0, 0, 1}, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " from group " << c.Start);
    BossFight f(c.Mode, 1, SeedStartingAt(c.Start));
    f.StepUntilVolleys(c.Groups.size());
    EXPECT_EQ(f.Groups(), c.Groups);
    bool wide = false;
    for (size_t i = 0; i < f.Volleys.size(); ++i) {
      const Volley& v = f.Volleys[i];
      SCOPED_TRACE(testing::Message() << "volley " << i);
      if (i > 0) {
        EXPECT_NEAR(static_cast<double>(v.Frame - f.Volleys[i - 1].Frame), c.PauseFrames, 1.0);
      }
      EXPECT_TRUE(v.AllDownTheRoad);
      EXPECT_TRUE(v.AllScaled);
      EXPECT_EQ(v.Shots, static_cast<int>(v.Turns.size()));
      // Each shot leaves its own muzzle, in the group's order.
      SceneObject* boss = f.t.Game->GetWorld().FindWithTag("Boss");
      const auto& muzzles = kMuzzles[static_cast<size_t>(v.Group)];
      ASSERT_EQ(v.Starts.size(), muzzles.size());
      for (size_t m = 0; m < muzzles.size(); ++m)
        EXPECT_EQ(v.Starts[m], boss->FindChild(muzzles[m])->GetTransform().Position())
            << muzzles[m];
      if (v.Group == 0) {
        ExpectTurns(v.Turns, wide ? kWide : kNarrow);
        wide = !wide;
      } else {
        ExpectTurns(v.Turns, v.Group == 1 ? kFront : kBack);
      }
    }
  }
}

TEST(BossAttackTest, EachGroupFiresTheKindsOfItsLevel) {
  struct Case {
    int Mode, Level;
    std::vector<int> Kinds;  // per group
  };
  for (const Case& c : std::vector<Case>{
           {0, 3, {2, 2, 2}}, {2, 10, {3, 4, 5}}, {1, 7, {0, 1, 2}}, {2, 6, {5, 5, 5}}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " level " << c.Level);
    BossFight f(c.Mode, c.Level, 1);
    std::vector<bool> seen(3, false);
    for (int i = 0; i < 40 && !(seen[0] && seen[1] && seen[2]); ++i) {
      f.StepUntilVolleys(f.Volleys.size() + 1);
      const Volley& v = f.Volleys.back();
      seen[v.Group] = true;
      EXPECT_EQ(v.Weapon, c.Kinds[v.Group]) << "group " << v.Group;
      for (const std::string& sprite : v.Sprites)
        EXPECT_EQ(sprite, "shot_enemy" + std::to_string(c.Kinds[v.Group]));
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  }
}

TEST(BossAttackTest, ShotsFlyAsTheirKindFromTheirFirstFrame) {
  // Shots fired straight down stay on their line as plain shots and weave as kind 2.
  for (const int level : {1, 3}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    BossFight f(0, level, SeedStartingAt(2));
    f.StepUntilVolleys(1);
    const Volley v = f.Volleys[0];
    ASSERT_EQ(v.Group, 1);
    for (int i = 0; i < 6; ++i) f.Step();
    for (size_t i : {size_t{1}, size_t{4}}) {  // the middle muzzles of the front guns
      ASSERT_TRUE(v.Refs[i]);
      const float drift = v.Refs[i]->GetTransform().Position().x - v.Starts[i].x;
      if (level == 1) {
        EXPECT_NEAR(drift, 0.0f, 1e-4);
      } else {
        EXPECT_LT(drift, -0.3f) << "weaving, to the left first";
      }
    }
  }
}

TEST(BossAttackTest, ExtremeDrawsKindsPerGroupAndEveryNextGroup) {
  // A seed whose three kinds all differ, so that one shared draw would show.
  int seed = 1;
  int start = 0, look = 0;
  std::vector<int> kinds;
  for (;; ++seed) {
    Random r(static_cast<uint32_t>(seed));
    start = r.Range(0, 3);
    look = r.Range(0, 10);
    kinds = {r.Range(0, 6), r.Range(0, 6), r.Range(0, 6)};
    if (kinds[0] != kinds[1] && kinds[1] != kinds[2] && kinds[0] != kinds[2]) break;
  }
  BossFight f(3, 11, seed);
  SceneObject* boss = f.t.Game->GetWorld().FindWithTag("Boss");
  EXPECT_EQ(boss->GetComponent<SpriteRenderer>()->Picture.Name, "boss" + std::to_string(look));

  f.StepUntilVolleys(24);
  // After each volley the next group is drawn from 0 to 3; the top guns answer to 0 and 1.
  Random replay(static_cast<uint32_t>(seed));
  replay.Range(0, 3);
  replay.Range(0, 10);
  for (int g = 0; g < 3; ++g) replay.Range(0, 6);
  int gun = start;
  bool wide = false;
  for (size_t i = 0; i < f.Volleys.size(); ++i) {
    const Volley& v = f.Volleys[i];
    SCOPED_TRACE(testing::Message() << "volley " << i);
    const int group = gun <= 1 ? 0 : gun - 1;
    EXPECT_EQ(v.Group, group);
    EXPECT_EQ(v.Weapon, kinds[group]);
    for (const std::string& sprite : v.Sprites)
      EXPECT_EQ(sprite, "shot_enemy" + std::to_string(kinds[group]));
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(v.Frame - f.Volleys[i - 1].Frame), 15.0, 1.0);
    }
    if (group == 0) {
      // The spread flips only on the top guns' own volleys.
      ExpectTurns(v.Turns, wide ? kWide : kNarrow);
      wide = !wide;
    }
    gun = replay.Range(0, 4);
  }
}

TEST(BossAttackTest, NeitherFiresNorFollowsWhileThePlayerIsDestroyed) {
  BossFight f(2, 1, 1);
  f.StepUntilVolleys(1);
  for (int i = 0; i < 10; ++i) f.Step();
  SceneObject* boss = f.t.Game->GetWorld().FindWithTag("Boss");
  const float x = boss->GetTransform().Position().x;
  BattleOf(f.t).PlayerCarTransform.Get()->GetTransform().SetPosition({2.0f, -3.2f, 0.0f});
  BattleOf(f.t).Dead = true;
  for (int i = 0; i < 120; ++i) f.Step();
  EXPECT_EQ(f.Volleys.size(), 1u);
  EXPECT_EQ(boss->GetTransform().Position().x, x);

  // The pause was held, not restarted: 20 of its 30 frames remain.
  BattleOf(f.t).Dead = false;
  const int64_t resumed = f.t.Game->GetTime().FrameCount;
  f.StepUntilVolleys(2);
  EXPECT_NEAR(static_cast<double>(f.Volleys[1].Frame - resumed), 20.0, 1.0);
  EXPECT_GT(boss->GetTransform().Position().x, x) << "following again";
}

TEST(BossAttackTest, ThePauseDropsItsOvershoot) {
  // At 0.3 s a frame a 1 s pause runs out 0.2 s late, every time: volleys every fourth frame.
  BossFight f(0, 1, 1);
  std::vector<int64_t> frames;
  for (int i = 0; i < 40 && frames.size() < 5; ++i) {
    const size_t before = f.t.Game->GetTrace().Events("volley").size();
    f.t.Frames(1, 0.3f);
    if (f.t.Game->GetTrace().Events("volley").size() > before)
      frames.push_back(f.t.Game->GetTime().FrameCount);
  }
  ASSERT_EQ(frames.size(), 5u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 4) << i;
}
