#include "enemies/ProjectileNormal.h"

#include "SceneObject.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

void ProjectileNormal::Describe(ScriptClassBuilder<ProjectileNormal>& c) {
  c.Field("Explosion", &ProjectileNormal::Explosion);
}

void ProjectileNormal::OnStarted() {
  RB2D.Bind(*this);
}

void ProjectileNormal::OnFrame() {
  Transform& transform = Object().GetTransform();
  // Set every frame, so that a change of facing shows in the flight at once.
  if (Body2D* body = RB2D.Get()) body->Velocity = transform.Up() * Speed;

  Vector3 p = transform.Position();
  if (p.x > 3.0f || p.x < -3.0f || p.y < -5.2f || p.y > 5.2f) Destroy(Object());
}

void ProjectileNormal::OnContact(SceneObject& other) {
  // The shot's destruction waits for the end of the frame, so the damage after Explode runs.
  if (other.CompareTag("Boss")) {
    Explode();
    if (auto* boss = other.GetComponent<EnemyCar>()) boss->Damage(WeaponNumber);
  }
  if (other.CompareTag("Enemy")) {
    Explode();
    if (auto* bike = other.GetComponent<EnemyBike>()) bike->Damage(WeaponNumber);
  }
}

void ProjectileNormal::Explode() {
  const Transform& transform = Object().GetTransform();
  Vector3 p = transform.Position();
  // Depth -1: in front of the road and the vehicles.
  if (SceneObject* effect = Instantiate(Explosion, {p.x, p.y, -1.0f}, transform.Rotation()))
    Destroy(*effect, 1.0f);
  Destroy(Object());
}
