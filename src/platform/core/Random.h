#pragma once

#include <array>
#include <cstdint>
#include <string>

/// The one generator of the game; seeded once so that a run replays exactly. It is the 32-bit
/// Mersenne Twister (std::mt19937's numbers), written out here so that its state reads the same
/// in every build: the standard libraries' text forms of it differ (the browser build's and the
/// native one's), and a run record made in one must play in the other.
class Random {
 public:
  explicit Random(uint32_t seed = 1) { Seed(seed); }
  void Seed(uint32_t seed);

  /// The generator's whole state as text, and back: a run picked up part way draws the same.
  /// The 624 words and the position, as GCC's library writes a std::mt19937.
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
  static constexpr size_t kWords = 624;
  uint32_t Next();

  std::array<uint32_t, kWords> words_{};
  size_t next_ = kWords;
};
