/*
 * Extends the 2D vector with a z that defaults to 0, for positions and per-axis scales.
 */
#pragma once

#include "Vector2.h"

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vector2 passes wherever a Vector3 is expected, with z 0; going back takes
  // XY(), which drops z.
  constexpr Vector3(Vector2 v, float z_ = 0.0f) : x(v.x), y(v.y), z(z_) {}

  constexpr Vector2 XY() const { return {x, y}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  /// Component-wise product, as scales compose.
  constexpr Vector3 Scaled(Vector3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr bool operator==(const Vector3&) const = default;
};
