/*
 * Checks the combat arithmetic as a table: calls to static functions are made while the table is
 * built, and one loop then compares the stored results with hand-worked values. No engine, scene
 * or profile is needed, because each result depends on the arguments passed in the row.
 */
#include <gtest/gtest.h>

#include "battle/CombatFormulas.h"

TEST(CombatFormulasTest, EdgeCases) {
  using F = CombatFormulas;
  struct Case {
    const char* What;
    float Got;
    float Expected;
  };
  // The expected values show the steps. Hard at level 10 gives 2 + 1 + 0.1 x 10 = 4, while mode 7
  // loses its base and keeps 0.1 x 10 = 1. Armor 75 divides the ramming damage of 50 by 3.
  const Case cases[] = {
      {"no points, no boost", F::MaxHealth(0, 0), 100.0f},
      {"a health boost is a whole third", F::MaxHealth(0, 1), 133.0f},
      {"full boost and points", F::MaxHealth(10, 3), 220.0f},
      {"steering without points", F::MoveFactor(0, 0), 0.047f},
      {"steering with a boost", F::MoveFactor(10, 1), 0.127f},
      {"armor 24, boost 1", F::ArmorDivisor(24, 1), 1.0f},
      {"armor 25, boost 2", F::ArmorDivisor(25, 2), 2.0f},
      {"no armor", F::ArmorDivisor(0, 0), 1.0f},
      {"Easy level 1", F::DifficultyDivisor(0, 1), 1.1f},
      {"Hard level 10", F::DifficultyDivisor(2, 10), 4.0f},
      {"Extreme wave 20", F::DifficultyDivisor(3, 20), 6.0f},
      {"unknown mode has no base", F::DifficultyDivisor(7, 10), 1.0f},
      {"weapon 0 on Easy 1", F::DamageToEnemy(0, 0, 0, 0, 0, 1), 1.5f / 1.1f},
      {"power 49 and boost 2 add nothing", F::DamageToEnemy(1, 0, 49, 2, 0, 1), 1.0f / 1.1f},
      {"power 50 and boost 3 add two", F::DamageToEnemy(1, 0, 50, 3, 0, 1), 3.0f / 1.1f},
      {"sticky tick without sticky shots", F::DamageToEnemy(3, 0, 0, 0, 0, 1), 0.0f},
      {"sticky tick with five", F::DamageToEnemy(3, 5, 0, 0, 0, 1), 0.5f / 1.1f},
      {"weapon 2", F::DamageToEnemy(2, 0, 0, 0, 1, 5), 0.6f / 2.5f},
      {"unknown weapon", F::DamageToEnemy(9, 0, 0, 0, 0, 1), 0.0f},
      {"enemy shot 0 on Easy 1", F::ShotDamageToPlayer(0, 0, 1, 0, 0), 2.1f},
      {"enemy shot 5 through armor", F::ShotDamageToPlayer(5, 1, 4, 50, 0),
       (2.4f + 0.5f + 1.0f) / 2.0f},
      {"ramming on Easy", F::RammingDamage(0, 100.0f, 0, 0), 25.0f},
      {"ramming in Extreme", F::RammingDamage(3, 133.0f, 0, 0), 133.0f},
      {"ramming through armor", F::RammingDamage(1, 100.0f, 75, 0), 50.0f / 3.0f},
      {"unknown mode does not ram", F::RammingDamage(4, 100.0f, 0, 0), 0.0f},
      {"steering never passes its target", F::MoveFactor(318, 0), 1.0f},
      {"steering with every boost and huge points", F::MoveFactor(2147483647, 3), 1.0f},
      {"huge health stats stop at the largest int", F::MaxHealth(2147483647, 2147483647),
       2147483647.0f},
      {"huge negative health stats stop at the smallest int",
       F::MaxHealth(-2147483647 - 1, -2147483647 - 1), -2147483648.0f},
      {"huge armor boost", F::ArmorDivisor(0, 2147483647), 1431655764.0f},
  };
  // EXPECT_FLOAT_EQ allows four float steps. Near the largest int, floats lie 128 or more apart,
  // so the huge rows catch an overflow or a wrong sign, not a difference of a few units.
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.Got, c.Expected) << c.What;
}
