#pragma once

#include <array>
#include <cstddef>
#include <string>

/// The won-level flags kept in "UnlockedLevels": 31 integers joined by "|".
struct UnlockedLevels {
  static constexpr size_t Count = 31;
  using Flags = std::array<int, Count>;

  /// The first 31 fields as integers. A damaged field reads as 0 (not won) rather than stopping
  /// the battle, and so do fields the text lacks; `damaged`, when given, tells whether any field
  /// was missing or not wholly an integer.
  static Flags Parse(const std::string& text, bool* damaged = nullptr);
  /// All 31, as writers always write them.
  static std::string Format(const Flags& flags);
};
