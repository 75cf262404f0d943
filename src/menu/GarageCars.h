#pragma once

#include <array>
#include <string_view>

/// The cars by number, as the shop and its purchase pop-up name them. What each costs is
/// GaragePrices::Cars.
struct GarageCars {
  // tools/make_menu.py reads these rows: one row a line, in this form.
  static constexpr std::array<std::string_view, 3> Names{{
      "Runner",
      "Bruiser",
      "Phantom",
  }};
};
