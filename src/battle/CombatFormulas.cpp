/*
 * Computes health, steering and damage around two shared divisors. ArmorDivisor shrinks what shots
 * and ramming do to the player; DifficultyDivisor weakens the player's hits and strengthens enemy
 * shots. Whole quotients drop their fraction, so a few more points may change nothing.
 */
#include "battle/CombatFormulas.h"

#include <algorithm>

#include "Saturating.h"

// Health 10 with boost 5 gives 166 + 20 + 100 = 286. The 64-bit sum cannot overflow before the
// clamp.
float CombatFormulas::MaxHealth(int32_t health, int32_t boostHealth) {
  return static_cast<float>(
      Saturating::Clamp(int64_t{boostHealth} * 100 / 3 + int64_t{health} * 2 + 100));
}

float CombatFormulas::MoveFactor(int32_t speed, int32_t boostSpeed) {
  // Past 1 the car would step beyond its target every frame and never settle on it.
  return std::min(
      1.0f, static_cast<float>(speed) * 0.003f + 0.047f + static_cast<float>(boostSpeed) * 0.05f);
}

// Armor 100 with boost 5 gives 3 + 4 = 7; armor 24 alone gives 0, raised to 1.
float CombatFormulas::ArmorDivisor(int32_t armor, int32_t boostArmor) {
  const int64_t sum = int64_t{boostArmor} * 2 / 3 + armor / 25;
  return sum < 1 ? 1.0f : static_cast<float>(sum);
}

float CombatFormulas::DifficultyDivisor(int32_t gameMode, int32_t waveNumber) {
  float base = gameMode >= 0 && gameMode <= 3 ? static_cast<float>(gameMode + 1) : 0.0f;
  return base + static_cast<float>(waveNumber) * 0.1f;
}

// Weapon 3 with 5 stickies, power 120, boost 4, mode 1, wave 5: (0.5 + 2 + 1) / 2.5 = 1.4.
float CombatFormulas::DamageToEnemy(int32_t weaponNumber, int32_t stickyCount, int32_t power,
                                    int32_t boostPower, int32_t gameMode, int32_t waveNumber) {
  float w = 0.0f;
  switch (weaponNumber) {
    case 0:
      w = 1.5f;
      break;
    case 1:
    case 4:
    case 5:
      w = 1.0f;
      break;
    case 2:
      w = 0.6f;
      break;
    case 3:
      w = static_cast<float>(stickyCount) * 0.1f;
      break;
    default:
      break;
  }
  return (w + static_cast<float>(power / 50 + boostPower / 3)) /
         DifficultyDivisor(gameMode, waveNumber);
}

float CombatFormulas::ShotDamageToPlayer(int32_t weaponNumber, int32_t gameMode, int32_t waveNumber,
                                         int32_t armor, int32_t boostArmor) {
  return (DifficultyDivisor(gameMode, waveNumber) + static_cast<float>(weaponNumber) * 0.1f +
          1.0f) /
         ArmorDivisor(armor, boostArmor);
}

float CombatFormulas::RammingDamage(int32_t gameMode, float healthMax, int32_t armor,
                                    int32_t boostArmor) {
  static constexpr float kShare[] = {0.25f, 0.5f, 0.75f, 1.0f};
  float f = gameMode >= 0 && gameMode <= 3 ? kShare[gameMode] : 0.0f;
  return healthMax * f / ArmorDivisor(armor, boostArmor);
}
