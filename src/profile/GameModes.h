#pragma once

/// The numbers "GameMode" holds. Easy, Medium and Hard have ten levels each; Extreme is one
/// endless battle, started as level 1.
struct GameModes {
  static constexpr int Easy = 0;
  static constexpr int Medium = 1;
  static constexpr int Hard = 2;
  static constexpr int Extreme = 3;
  static constexpr int LevelsPerMode = 10;
};
