#pragma once

#include "Component.h"
#include "Vector2.h"

/// A trigger shape; it turns and scales with its object's world transform.
class Collider2D final : public CopyableComponent<Collider2D> {
 public:
  enum class ShapeKind { Box, Circle };
  ShapeKind Shape = ShapeKind::Box;
  Vector2 Size{1.0f, 1.0f};
  float Radius = 0.5f;
  Vector2 Offset;
};
