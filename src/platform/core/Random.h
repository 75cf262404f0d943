#pragma once

#include <cstdint>
#include <random>
#include <string>

/// The one generator of the game; seeded once so that a run replays exactly.
class Random {
 public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }

  /// The generator's whole state as text, and back: a run picked up part way draws the same.
  std::string SaveState() const;
  /// False (and nothing changed) for text that is not a state.
  bool LoadState(const std::string& state);

  /// Uniform integer in [min, max); min when max <= min.
  int Range(int min, int max);
  /// Uniform real in the closed range [min, max].
  float Range(float min, float max);
  /// Uniform real in [0, 1].
  float Value();

 private:
  std::mt19937 engine_;
};
