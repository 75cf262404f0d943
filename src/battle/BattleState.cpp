#include "battle/BattleState.h"

#include <algorithm>
#include <vector>

#include "EngineContext.h"
#include "RunObjects.h"
#include "Saturating.h"
#include "SceneObject.h"
#include "World.h"
#include "battle/Level.h"

namespace {
// The battles of one engine. A scene holds one battle at most, and a battle's entry reads as
// none once its director has gone, so the list stays as short as the scenes open at once.
struct Battles {
  std::vector<BattleRef> List;
};

Battles& BattlesOf(EngineContext& engine) { return engine.GetRunObjects().Get<Battles>(); }
}  // namespace

void BattleState::Register(const SceneObject& owner, BattleState& state) {
  auto& list = BattlesOf(owner.GetWorld().GetContext()).List;
  list.erase(std::remove_if(list.begin(), list.end(), [](const BattleRef& b) { return !b; }),
             list.end());
  list.emplace_back(owner.Ref(), &state);
}

BattleRef BattleState::InScene(EngineContext& engine, int sceneId) {
  for (const BattleRef& b : BattlesOf(engine).List)
    if (const SceneObject* owner = b.Object(); owner && owner->SceneId() == sceneId) return b;
  return {};
}

BattleRef BattleState::Of(const SceneObject& object) {
  return InScene(object.GetWorld().GetContext(), object.SceneId());
}

void BattleState::Report(const BattleRef& battle, BattleReport report) {
  if (SceneObject* owner = battle.Object())
    if (Level* director = owner->GetComponent<Level>()) director->Report(report);
}

void BattleState::AddScore(int64_t points) {
  if (!Dead) Score = Saturating::Add(Score, points);
}
