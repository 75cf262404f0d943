/*
 * Provides 2D float arithmetic for positions, directions and sizes, passed by value. Angles are
 * taken in degrees and converted inside Rotated.
 */
#pragma once

#include <cmath>

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Compares exactly, with no tolerance for rounding.
  constexpr bool operator==(const Vector2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float Dot(Vector2 o) const { return x * o.x + y * o.y; }
  // A length of 1e-6 or less gives the zero vector, so callers get no division by zero but may not
  // get a unit vector.
  Vector2 Normalized() const {
    float len = Length();
    return len > 1e-6f ? Vector2{x / len, y / len} : Vector2{};
  }
  /// Turns the vector counter-clockwise by `degrees`.
  Vector2 Rotated(float degrees) const {
    // Turning (0, 1) by 90 degrees gives about (-1, 0).
    float r = degrees * 3.14159265358979f / 180.0f;
    float c = std::cos(r), s = std::sin(r);
    return {x * c - y * s, x * s + y * c};
  }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Length(); }
};
