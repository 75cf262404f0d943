#pragma once

#include <array>
#include <string_view>

#include "profile/ProfileKeys.h"

/// The car's four stats and their boosts, in the order of every four-entry list of the garage
/// (the bars, the plus buttons, the boost rows). The name is the stat's part of the operations
/// the scene binds ("AddStatSpeed", "BoostSpeedButton1").
struct GarageStats {
  struct Stat {
    std::string_view Name;
    IntKey Points;
    IntKey Boost;
    /// What stat points do, on the car page's row; the battle's formulas are what it tells.
    std::string_view Effect;
    /// What a boost level does, on the boosts page's row.
    std::string_view BoostEffect;
  };
  // tools/make_menu.py reads these rows (the names and texts): one row a line, in this form.
  // clang-format off
  static constexpr std::array<Stat, 4> All{{
      {"Speed", ProfileKeys::Speed, ProfileKeys::BoostSpeed, "Each point: the car follows your finger faster", "Each level: worth about 17 speed points"},
      {"Power", ProfileKeys::Power, ProfileKeys::BoostPower, "A full bar (50 points): +1 damage on every shot", "Level 3: +1 damage on every shot"},
      {"Health", ProfileKeys::Health, ProfileKeys::BoostHealth, "Each point: +2 health (the car starts with 100)", "Each level: +33 health, +100 at level 3"},
      {"Armor", ProfileKeys::Armor, ProfileKeys::BoostArmor, "A full bar (50 points): hits and rams do half damage", "Level 3: hits and rams do half damage"},
  }};
  // clang-format on
};
