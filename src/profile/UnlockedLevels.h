#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

/// The won-level flags kept in "UnlockedLevels": 31 integers joined by "|". Element m * 10 +
/// L - 1 is level L of mode m; element 29 (Hard's level 10) also opens the Extreme mode.
struct UnlockedLevels {
  static constexpr size_t Count = 31;
  using Flags = std::array<int, Count>;

  /// The first 31 fields as integers. A field reads as its value when it is an integer (blanks
  /// around it allowed); anything else, and a field the text lacks, reads as 0 (not won) rather
  /// than stopping the battle. `damaged`, when given, tells whether any field was missing or
  /// not exactly an integer.
  static Flags Parse(const std::string& text, bool* damaged = nullptr);
  /// All 31, as writers always write them.
  static std::string Format(const Flags& flags);

  /// The element of level `level` (1 to 10) of mode `mode` (0 to 2); -1 for no such level.
  static int Index(int mode, int level);
  /// Whether the level select lets the player start that level: Easy's level 1 always, any
  /// other once the level before it is won (level 10 of the mode below, for a level 1). `won`
  /// is a working copy of the flags, at least 31 long.
  static bool IsOpen(std::span<const int> won, int mode, int level);
  /// Whether the Extreme mode is open: Hard's level 10 won.
  static bool IsExtremeOpen(std::span<const int> won);
};
