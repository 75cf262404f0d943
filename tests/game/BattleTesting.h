#pragma once

#include <stdexcept>

#include "TestEngine.h"
#include "battle/BattleState.h"

// A director that does nothing: hidden, so it runs no hook, but its battle's state is there for
// the scripts of a scene that tests one of them.
inline constexpr const char* kIdleDirector =
    R"({ "name": "Level", "active": false, "scripts": [ { "class": "Level" } ] })";

// The first wave's fight, the car at full health.
inline BattleState FirstWaveFight() {
  BattleState b;
  b.Phase = BattlePhase::Wave;
  b.WaveNumber = 1;
  b.HealthMax = b.HealthCurrent = 100.0f;
  return b;
}

// The battle of the test engine's active scene.
inline BattleState& BattleOf(TestEngine& t) {
  BattleState* battle = BattleState::InScene(*t.Game, t.Game->GetScenes().ActiveScene().Id).Get();
  if (!battle) throw std::logic_error("the active scene holds no battle");
  return *battle;
}

// What a battle script tells the director of the test engine's active scene.
inline void ReportTo(TestEngine& t, BattleReport report) {
  BattleState::Report(BattleState::InScene(*t.Game, t.Game->GetScenes().ActiveScene().Id), report);
}
