#pragma once

// What the battle benchmarks share: the battle of the open scene, the car armed for them, and a
// battle put at the wave a benchmark is named after.
#include "Engine.h"
#include "ProfileStore.h"
#include "battle/BattleState.h"
#include "profile/ProfileKeys.h"

namespace bench_battle {

/// The battle of the open scene; none before the battle scene opens.
inline BattleState* Battle(Engine& game) {
  return BattleState::InScene(game, game.GetScenes().ActiveScene().Id).Get();
}

/// The player's health back to full, so that nothing the frames do can end the battle.
inline void TopUp(Engine& game) {
  if (BattleState* b = Battle(game)) b->HealthCurrent = b->HealthMax;
}

inline void MountAllGuns(ProfileStore& p) {
  for (int g = 2; g <= 5; ++g) ProfileKeys::Gun.Set(p, g, 1);
}

/// Armour enough that no shot or ram can end the battle within a frame; the health is topped up
/// between frames as well.
inline void ArmourPlayer(ProfileStore& p) { ProfileKeys::Armor.Set(p, 25'000'000); }

/// Extreme, its last level, every gun mounted, the car armoured.
inline void ArmedForExtreme(ProfileStore& p) {
  ProfileKeys::GameMode.Set(p, 3);
  ProfileKeys::CurentLevel.Set(p, 10);
  MountAllGuns(p);
  ArmourPlayer(p);
}

/// The profile's level is held to 1 to 10, so a battle opens at wave 10 at the most: the director
/// of the open battle is put at `wave` and calls it as its first. False when no battle is open.
inline bool StartAtWave(Engine& game, int wave) {
  BattleState* battle = Battle(game);
  if (!battle) return false;
  battle->WaveNumber = wave;
  battle->Phase = BattlePhase::Start;
  return true;
}

}  // namespace bench_battle
