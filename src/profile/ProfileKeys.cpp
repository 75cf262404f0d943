/*
 * Builds the profile's first-run values: one shared table of keys with their defaults, made on the
 * first call, and apart from it a text of zero flags.
 */
#include "profile/ProfileKeys.h"

std::string ProfileKeys::EmptyUnlockedLevels() {
  std::string levels;
  for (int i = 0; i < 31; ++i) {
    // The bar goes before every flag but the first, so none trails: 31 digits and 30 bars, 61
    // characters.
    if (i > 0) levels += "|";
    levels += "0";
  }
  return levels;
}

const std::vector<ProfileKeys::Default>& ProfileKeys::FirstRunDefaults() {
  // Built once; the table is constant data, not state.
  static const std::vector<Default> table = [] {
    // The literal's type picks the variant's alternative: 0.75f is kept as a float, 1 as an int.
    std::vector<Default> t = {
        {"MusicVolume", 0.75f}, {"EffectsVolume", 0.75f}, {"Music", 1},
        {"Effects", 1},         {"CurentLevel", 0},       {"UnlockedLevels", std::string()},
    };
    for (int n = 1; n <= 5; ++n) t.push_back({Indexed("Achievement", n), 0});
    for (const char* k : {"StatsToSpend", "Speed", "Power", "Health", "Armor"}) t.push_back({k, 0});
    t.push_back({"Gun0", 1});
    t.push_back({"Gun1", 1});
    // The loop starts at 2 because Gun0 and Gun1 are entered above with 1.
    for (int g = 2; g <= 5; ++g) t.push_back({Indexed("Gun", g), 0});
    for (int g = 0; g <= 5; ++g) t.push_back({Indexed("ProjectileForGun", g), 0});
    t.push_back({"Projectile0", 1});
    for (int k = 1; k <= 5; ++k) t.push_back({Indexed("Projectile", k), 0});
    for (const char* k : {"Currency", "Gems"}) t.push_back({k, 0});
    t.push_back({"Energy", 3});
    for (const char* k :
         {"BoostSpeed", "BoostPower", "BoostHealth", "BoostArmor", "GameMode", "UnlockedGameModes",
          "Cars", "Car1", "Car2", "VIP1", "VIP2", "SpecialLevel"})
      t.push_back({k, 0});
    return t;
  }();
  return table;
}
