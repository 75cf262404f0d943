#pragma once

#include <array>
#include <string_view>

/// The numbers "GameMode" holds. Easy, Medium and Hard have ten levels each; Extreme is one
/// endless battle, started as level 1.
struct GameModes {
  static constexpr int Easy = 0;
  static constexpr int Medium = 1;
  static constexpr int Hard = 2;
  static constexpr int Extreme = 3;
  static constexpr int LevelsPerMode = 10;

  /// What the game calls the mode (level select title, log lines); empty for a number that is
  /// no mode.
  static constexpr std::string_view Name(int mode) {
    constexpr std::array<std::string_view, Extreme + 1> kNames{"Easy", "Medium", "Hard", "Extreme"};
    return mode >= Easy && mode <= Extreme ? kNames[static_cast<size_t>(mode)] : "";
  }
};
