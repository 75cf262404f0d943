// Pick-ups: the chance tables, the drift and the payment when the player's car touches one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "BattleTesting.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "SpriteRenderer.h"
#include "TestEngine.h"

namespace {

// Makes pick-ups from their template, steps the engine and checks the share of each kind, the fall
// and what the car is paid. A pick-up draws its kind by chance in its first frame, so a test that
// needs one kind makes them one after another through PickUpOfKind until the trace reports it.
// Profile values must be set after Reset, which builds a new engine, and before the draw that
// reads them. Steps are 1/64 s, which a float holds exactly, so 64 of them are one second.
constexpr float kDt = 1.0f / 64.0f;

class PowerUpTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    t = std::make_unique<TestEngine>(RegisterGameScripts, true);
    t->Open(std::string(R"({"objects": [{"name": "Car", "tag": "Player", "layer": "Player",
      "position": [0, -3], "components": {"Collider2D": {"size": [0.8, 1.4]}}}, )") +
                kIdleDirector + "]}",
            2);
    B().HealthMax = B().HealthCurrent = 100.0f;
  }
  BattleState& B() { return BattleOf(*t); }
  SceneObject* PickUp(Vector3 at) {
    return t->Game->Instantiate(t->Assets->LoadTemplate("pickup"), at, 0.0f);
  }
  // Drops pick-ups far from the car until one turns out to be of this kind.
  SceneObject* PickUpOfKind(int kind) {
    // The rarest kind asked for has a share of 3%, and a thousand misses in a row then have a
    // chance of about 6e-14. A kind the mode never gives ends in null, so callers assert the
    // result.
    for (int i = 0; i < 1000; ++i) {
      SceneObject* p = PickUp({0.0f, 3.0f, 0.0f});
      ObjectRef ref = p->Ref();
      // A draw of nothing adds no event, so the last event may belong to an earlier pick-up; only
      // a longer list shows that this one drew a kind.
      const size_t before = t->Game->GetTrace().Events("pickup").size();
      t->Frames(1, kDt);
      auto events = t->Game->GetTrace().Events("pickup");
      if (events.size() > before && events.back()["kind"] == kind) return ref.Get();
      // A draw of nothing has already removed itself, so the ref may be false here.
      if (ref) t->Game->GetWorld().Destroy(*ref.Get());
    }
    return nullptr;
  }

  std::unique_ptr<TestEngine> t;
};

}  // namespace

TEST_F(PowerUpTest, KindsFollowTheChanceTableOfTheModeAndTheSpecialLevel) {
  struct Case {
    int Mode;
    bool Special;
    std::array<int, 3> Percent;  // health, currency, gem
  };
  // The special level doubles currency and gems and leaves health as it is: {5, 15, 3} becomes {5,
  // 30, 6}. What is missing to 100 is the share of nothing, 77 in the first row.
  const Case cases[] = {
      {0, false, {5, 15, 3}},  {1, false, {3, 20, 5}}, {2, false, {1, 25, 10}},
      {3, false, {0, 30, 15}}, {0, true, {5, 30, 6}},  {1, true, {3, 40, 10}},
      {2, true, {1, 50, 20}},  {3, true, {0, 60, 30}},
  };
  constexpr int kDraws = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode * 10 + c.Special);
    Reset();
    t->Profile->SetInt("GameMode", c.Mode);
    t->Profile->SetInt("SpecialLevel", c.Special ? 1 : 0);
    // Spread out, so that the triggers have little to sort.
    for (int i = 0; i < kDraws; ++i)
      PickUp({-2.8f + 0.1f * static_cast<float>(i % 57), 5.0f - 0.1f * static_cast<float>(i / 57)});
    t->Frames(1, kDt);

    std::array<int, 3> made{};
    for (const auto& e : t->Game->GetTrace().Events("pickup")) ++made[e["kind"].get<size_t>()];
    size_t alive = 0;
    for (SceneObject* o : t->Game->GetWorld().Objects())
      if (o->Name() == "PowerUp" && !o->IsDestroyed()) ++alive;
    EXPECT_EQ(alive, static_cast<size_t>(made[0] + made[1] + made[2]))
        << "a draw of nothing removes itself at once";
    for (int k = 0; k < 3; ++k) {
      // Four standard deviations of the share over this many draws.
      const double p = c.Percent[k] / 100.0;
      // For 5% the allowance is 4 * sqrt(0.05 * 0.95 / 2000), about 0.0195, so shares from 3.05%
      // to 6.95% pass. For 0% it is 0 and not one may be made.
      EXPECT_NEAR(static_cast<double>(made[k]) / kDraws, p, 4.0 * std::sqrt(p * (1 - p) / kDraws))
          << "kind " << k;
    }
    if (c.Mode == 3) {
      EXPECT_EQ(made[0], 0) << "never health in Extreme";
    }
  }
}

TEST_F(PowerUpTest, ShowsItsKindAndDriftsDownUntilBelowTheRoad) {
  const char* sprites[] = {"pickup_health", "pickup_currency", "pickup_gem"};
  for (int kind = 0; kind < 3; ++kind) {
    SceneObject* p = PickUpOfKind(kind);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetComponent<SpriteRenderer>()->Picture.Name, sprites[kind]);
    EXPECT_EQ(p->GetTransform().LocalScale, (Vector3{1.25f, 1.25f, 1.25f}));
    t->Game->GetWorld().Destroy(*p);
  }

  t->Profile->SetInt("GameMode", 3);
  SceneObject* p = PickUpOfKind(1);
  ASSERT_TRUE(p);
  ObjectRef ref = p->Ref();
  // The car reaches only to x 0.4, so the pick-up falls past it uncollected.
  p->GetTransform().SetPosition({2.0f, 0.0f, 0.0f});
  t->Frames(64, kDt);
  EXPECT_NEAR(ref->GetTransform().Position().y, -1.0f, 1e-5) << "1 unit a second";
  EXPECT_FLOAT_EQ(ref->GetTransform().Position().x, 2.0f);
  // The first step takes it to about -6.006 and it is still there; the second removes it.
  ref->GetTransform().SetPosition({2.0f, -5.99f, 0.0f});
  t->Frames(1, kDt);
  EXPECT_TRUE(ref);
  t->Frames(1, kDt);
  EXPECT_FALSE(ref);
}

TEST_F(PowerUpTest, ThePlayersCarCollectsItAtOnce) {
  struct Case {
    int Kind;
    int Currency, Gems;
    float Health;
    int CurrencyBefore = 0, GemsBefore = 0;
  };
  // Currency pays 20, so from kMax - 10 the sum would pass the limit by 10.
  constexpr int kMax = 2147483647;
  // Health is not capped here: the director cuts it back on its next frame. Balances stop at
  // the largest int rather than wrap.
  const Case cases[] = {{0, 0, 0, 80.0f + 50.0f},  {1, 20, 0, 80.0f},
                        {2, 0, 1, 80.0f},          {1, kMax, 0, 80.0f, kMax - 10},
                        {1, kMax, 0, 80.0f, kMax}, {2, 0, kMax, 80.0f, 0, kMax}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    Reset();
    t->Profile->SetInt("Currency", c.CurrencyBefore);
    t->Profile->SetInt("Gems", c.GemsBefore);
    B().HealthCurrent = 80.0f;
    SceneObject* p = PickUpOfKind(c.Kind);
    ASSERT_TRUE(p);
    ObjectRef ref = p->Ref();
    // Inside the car's box, which spans x -0.4 to 0.4 and y -3.7 to -2.3. Until now the pick-up
    // was near y 3, so the draw itself could not be paid.
    p->GetTransform().SetPosition({0.3f, -2.5f, 0.0f});
    t->Frames(2, kDt);
    EXPECT_FALSE(ref);
    // All three balances are checked in every row, so a kind that pays into another's balance
    // fails.
    EXPECT_EQ(t->Profile->GetInt("Currency"), c.Currency);
    EXPECT_EQ(t->Profile->GetInt("Gems"), c.Gems);
    EXPECT_FLOAT_EQ(B().HealthCurrent, c.Health);
    auto events = t->Game->GetTrace().Events("pickup");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["action"], "collected");
    EXPECT_EQ(events.back()["kind"], c.Kind);
  }
}
