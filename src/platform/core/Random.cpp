/*
 * Random numbers from the 32-bit Mersenne Twister. The state is a block of words and a read
 * position; Next renews the block when the position reaches its end, and Value and both Range
 * forms draw through Next, so results depend on the seed and on the order of calls.
 */
#include "Random.h"

#include <sstream>

void Random::Seed(uint32_t seed) {
  words_[0] = seed;
  for (size_t i = 1; i < kWords; ++i)
    words_[i] = 1812433253u * (words_[i - 1] ^ (words_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  // Marks the block as used up, so the first Next mixes the seeded words before handing any out.
  next_ = kWords;
}

uint32_t Random::Next() {
  constexpr size_t kShift = 397;
  if (next_ >= kWords) {
    // The whole block at once, in place, as the reference does.
    for (size_t k = 0; k < kWords; ++k) {
      const uint32_t y = (words_[k] & 0x80000000u) | (words_[(k + 1) % kWords] & 0x7fffffffu);
      words_[k] = words_[(k + kShift) % kWords] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }
    next_ = 0;
  }
  // The tempering below changes only the returned copy; the stored word must stay as it is for the
  // next renewal.
  uint32_t y = words_[next_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  return y ^ (y >> 18);
}

std::string Random::SaveState() const {
  std::string out;
  out.reserve(kWords * 11 + 4);
  for (uint32_t w : words_) out += std::to_string(w) + ' ';
  out += std::to_string(next_);
  return out;
}

// Parses into locals, so a refused text leaves the generator unchanged.
bool Random::LoadState(const std::string& state) {
  std::istringstream in(state);
  std::array<uint32_t, kWords> words{};
  for (uint32_t& w : words) {
    uint64_t value = 0;
    if (!(in >> value) || value > UINT32_MAX) return false;
    w = static_cast<uint32_t>(value);
  }
  uint64_t next = 0;
  // A position equal to kWords is valid: SaveState writes it right after Seed.
  if (!(in >> next) || next > kWords) return false;
  // Nothing may follow the state's numbers.
  in >> std::ws;
  if (!in.eof()) return false;
  words_ = words;
  next_ = static_cast<size_t>(next);
  return true;
}

// The upper end is excluded. An empty or reversed range returns min without a draw.
int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps every value equally likely.
  uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
  uint32_t draw;
  // For a span of 10 the limit is 4294967289, which leaves 4294967290 accepted draws, a multiple
  // of 10.
  do {
    draw = Next();
  } while (draw > limit);
  return static_cast<int>(static_cast<int64_t>(min) + draw % span);
}

float Random::Value() {
  // Both ends reachable: the closed range the game's chance tables assume.
  return static_cast<float>(static_cast<double>(Next()) / 4294967295.0);
}

// Takes a draw even when both ends are equal, unlike the integer form.
float Random::Range(float min, float max) { return min + (max - min) * Value(); }
