#include "Random.h"

#include <sstream>

std::string Random::SaveState() const {
  std::ostringstream out;
  out << engine_;
  return out.str();
}

bool Random::LoadState(const std::string& state) {
  std::istringstream in(state);
  std::mt19937 loaded;
  in >> loaded;
  if (in.fail()) return false;
  // Nothing may follow the state's numbers.
  in >> std::ws;
  if (!in.eof()) return false;
  engine_ = loaded;
  return true;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps every value equally likely.
  uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
  uint32_t draw;
  do {
    draw = engine_();
  } while (draw > limit);
  return static_cast<int>(static_cast<int64_t>(min) + draw % span);
}

float Random::Value() {
  // Both ends reachable: the closed range the game's chance tables assume.
  return static_cast<float>(static_cast<double>(engine_()) / 4294967295.0);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }
