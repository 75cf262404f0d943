#pragma once

#include "Component.h"
#include "Vector2.h"

/// A rigid body without gravity: each fixed step moves its object by its velocity.
class Body2D final : public CopyableComponent<Body2D> {
 public:
  Vector2 Velocity;
  /// Degrees a second, counter-clockwise.
  float AngularVelocity = 0.0f;
};
