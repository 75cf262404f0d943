/*
 * Converts between local and world placement by recursing up the parents. An object without a
 * parent uses its local values as world values. Nothing is cached, so each query costs a climb.
 */
#include "Transform.h"

#include "SceneObject.h"

// The cast holds because only SceneObject can construct a Transform.
SceneObject* Transform::Parent() const { return static_cast<const SceneObject*>(this)->Parent(); }

// Scale, then rotate, then move: local (1, 0) at scale 2, rotation 90 and position (5, 5) lands on
// (5, 7).
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 s = LossyScale();
  Vector2 xy = Vector2{local.x * s.x, local.y * s.y}.Rotated(Rotation());
  Vector3 p = Position();
  return {p.x + xy.x, p.y + xy.y, p.z + local.z * s.z};
}

// Undoes TransformPoint in reverse order; an axis of zero scale yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = Position();
  Vector3 s = LossyScale();
  Vector2 xy = Vector2{world.x - p.x, world.y - p.y}.Rotated(-Rotation());
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {div(xy.x, s.x), div(xy.y, s.y), div(world.z - p.z, s.z)};
}

Vector3 Transform::Position() const {
  SceneObject* parent = Parent();
  return parent ? parent->GetTransform().TransformPoint(LocalPosition) : LocalPosition;
}

void Transform::SetPosition(Vector3 world) {
  SceneObject* parent = Parent();
  LocalPosition = parent ? parent->GetTransform().InverseTransformPoint(world) : world;
}

float Transform::Rotation() const {
  SceneObject* parent = Parent();
  return parent ? parent->GetTransform().Rotation() + LocalRotation : LocalRotation;
}

void Transform::SetRotation(float worldDegrees) {
  SceneObject* parent = Parent();
  LocalRotation = parent ? worldDegrees - parent->GetTransform().Rotation() : worldDegrees;
}

Vector3 Transform::LossyScale() const {
  SceneObject* parent = Parent();
  return parent ? parent->GetTransform().LossyScale().Scaled(LocalScale) : LocalScale;
}
