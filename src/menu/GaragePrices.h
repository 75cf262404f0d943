#pragma once

#include <array>
#include <string>
#include <string_view>

#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"

/// What the garage sells and for how much, each price once. The shot kinds' prices are their
/// rows of ShotKinds (profile/ShotKinds.h).
struct GaragePrices {
  /// What a price is paid in: "Currency" (the coins pick-ups pay) or "Gems".
  enum class Paid { Currency, Gems };

  struct Price {
    int Amount;
    Paid In;
  };
  /// A shop offer of stat points.
  struct StatPack {
    int Points;
    Price Cost;
  };

  /// The balance a price is paid from.
  static constexpr IntKey Balance(Paid in) {
    return in == Paid::Gems ? ProfileKeys::Gems : ProfileKeys::Currency;
  }
  /// The profile's balance covers the price.
  static bool Affords(const ProfileStore& profile, const Price& price) {
    return Balance(price.In).Get(profile) >= price.Amount;
  }
  /// The notice of a tap on what the balance does not cover.
  static constexpr std::string_view NotEnough(Paid in) {
    return in == Paid::Gems ? "Not enough gems" : "Not enough coins";
  }
  /// An amount as the garage's texts write it: thousands grouped by "," ("10,000").
  static std::string Grouped(int amount) {
    const std::string digits = std::to_string(amount);
    const size_t sign = amount < 0 ? 1 : 0;
    std::string out = digits.substr(0, sign);
    for (size_t i = sign; i < digits.size(); ++i) {
      if (i > sign && (digits.size() - i) % 3 == 0) out += ',';
      out += digits[i];
    }
    return out;
  }

  // tools/make_menu.py reads the rows below: one row a line, in this form.
  /// Cars by number; car 0 is always owned.
  static constexpr std::array<Price, 3> Cars{{
      {0, Paid::Gems},
      {500, Paid::Gems},
      {750, Paid::Gems},
  }};
  /// The shop's three stat-point offers, by offer number.
  static constexpr std::array<StatPack, 3> StatPacks{{
      {1, {2500, Paid::Currency}},
      {5, {10000, Paid::Currency}},
      {10, {200, Paid::Gems}},
  }};
  /// The trade: this many gems for that much currency.
  static constexpr std::array<Price, 2> Trade{{
      {25, Paid::Gems},
      {2500, Paid::Currency},
  }};
  /// Gun slots by number; slots 0 and 1 are always owned.
  static constexpr std::array<Price, 6> Guns{{
      {0, Paid::Gems},
      {0, Paid::Gems},
      {100, Paid::Gems},
      {100, Paid::Gems},
      {250, Paid::Gems},
      {250, Paid::Gems},
  }};
  /// A boost's levels 1 to 3, charged at every level start for each boost at that level.
  static constexpr std::array<Price, 3> BoostLevels{{
      {500, Paid::Currency},
      {1000, Paid::Currency},
      {10, Paid::Gems},
  }};
};
static_assert(GaragePrices::BoostLevels.size() == ProfileLimits::kBoostMax);
