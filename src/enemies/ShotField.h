#pragma once

#include "Vector3.h"

/// The part of the road where shots live, the player's and the enemies' alike: a shot outside
/// it is removed. A shot lying exactly on a bound is still inside.
struct ShotField {
  static constexpr float HalfWidth = 3.0f;
  static constexpr float HalfHeight = 5.2f;

  static bool Outside(Vector3 p) {
    return p.x > HalfWidth || p.x < -HalfWidth || p.y < -HalfHeight || p.y > HalfHeight;
  }
};
