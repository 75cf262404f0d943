#pragma once

#include "Vector3.h"

class SceneObject;

/// Where an object is: local values relative to its parent, world values through the parents.
/// Rotation is about the screen axis in degrees, counter-clockwise. Every object is one, so the
/// transform finds its object without a reference of its own.
class Transform {
 public:
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Vector3 LocalPosition;
  float LocalRotation = 0.0f;
  Vector3 LocalScale{1.0f, 1.0f, 1.0f};

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  float Rotation() const;
  void SetRotation(float worldDegrees);
  /// The world scale, as far as a product of scales can tell it.
  Vector3 LossyScale() const;
  /// The facing: the object's up direction in the world.
  Vector2 Up() const { return Vector2{0.0f, 1.0f}.Rotated(Rotation()); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }

 private:
  friend class SceneObject;
  Transform() = default;
  ~Transform() = default;
  SceneObject* Parent() const;
};
