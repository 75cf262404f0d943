#pragma once

#include <cstdint>

/// The arithmetic of a battle: stat points, boosts, game mode and wave into health, steering and
/// damage. Pure functions; callers read the profile and the director and pass the values in.
/// "Whole" quotients are 32-bit integer divisions; the rest is 32-bit float arithmetic.
struct CombatFormulas {
  static float MaxHealth(int32_t health, int32_t boostHealth);
  static float MoveFactor(int32_t speed, int32_t boostSpeed);
  /// At least 1.
  static float ArmorDivisor(int32_t armor, int32_t boostArmor);
  /// A mode outside 0 to 3 has no base.
  static float DifficultyDivisor(int32_t gameMode, int32_t waveNumber);
  static float DamageToEnemy(int32_t weaponNumber, int32_t stickyCount, int32_t power,
                             int32_t boostPower, int32_t gameMode, int32_t waveNumber);
  static float ShotDamageToPlayer(int32_t weaponNumber, int32_t gameMode, int32_t waveNumber,
                                  int32_t armor, int32_t boostArmor);
  /// A mode outside 0 to 3 has no ramming share.
  static float RammingDamage(int32_t gameMode, float healthMax, int32_t armor, int32_t boostArmor);
};
