/*
 * An axis-aligned rectangle given by two corners; its point test counts the edges as inside.
 */
#pragma once

#include "Vector2.h"

struct Rect {
  Vector2 Min;
  Vector2 Max;
  constexpr Vector2 Size() const { return Max - Min; }
  constexpr Vector2 Center() const { return (Min + Max) * 0.5f; }
  /* False for every point if Min exceeds Max on either axis. */
  constexpr bool Contains(Vector2 p) const {
    return p.x >= Min.x && p.x <= Max.x && p.y >= Min.y && p.y <= Max.y;
  }
};
