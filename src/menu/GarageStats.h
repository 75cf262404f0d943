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
  };
  // tools/make_menu.py reads these rows (the names): one row a line, in this form.
  static constexpr std::array<Stat, 4> All{{
      {"Speed", ProfileKeys::Speed, ProfileKeys::BoostSpeed},
      {"Power", ProfileKeys::Power, ProfileKeys::BoostPower},
      {"Health", ProfileKeys::Health, ProfileKeys::BoostHealth},
      {"Armor", ProfileKeys::Armor, ProfileKeys::BoostArmor},
  }};
};
