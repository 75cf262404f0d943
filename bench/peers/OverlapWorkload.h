#pragma once

// The reference overlap case, the same in every engine that runs it: N circles of radius 0.1
// moving in straight lines at 0.5 to 3 units/s in random directions (std::mt19937 seeded 42; per
// circle, in order: x, y, speed, angle in degrees, all uniform), wrapping around x in [-3, 3),
// y in [-5.2, 5.2), at 50 steps/s. One untimed step primes the overlaps before the timed ones.
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

struct OverlapWorkload {
  static constexpr float Dt = 0.02f;
  static constexpr float Radius = 0.1f;
  struct Circle {
    float X, Y, Vx, Vy;
  };
  std::vector<Circle> Circles;

  explicit OverlapWorkload(size_t n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> x(-3.0f, 3.0f), y(-5.2f, 5.2f), speed(0.5f, 3.0f),
        angle(0.0f, 360.0f);
    Circles.resize(n);
    for (Circle& c : Circles) {
      c.X = x(rng);
      c.Y = y(rng);
      const float s = speed(rng);
      const float a = angle(rng) * std::numbers::pi_v<float> / 180.0f;
      c.Vx = s * std::cos(a);
      c.Vy = s * std::sin(a);
    }
  }

  static float Wrap(float v, float low, float high) {
    if (v >= high) v -= high - low;
    if (v < low) v += high - low;
    return v;
  }
  void Move() {
    for (Circle& c : Circles) {
      c.X = Wrap(c.X + c.Vx * Dt, -3.0f, 3.0f);
      c.Y = Wrap(c.Y + c.Vy * Dt, -5.2f, 5.2f);
    }
  }
};
