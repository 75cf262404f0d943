/*
 * Flies a player shot along its facing while it swells, and ends it at the field's edge or when it
 * meets a boss or a bike. The target's Damage receives the shot's kind, not an amount.
 */
#include "enemies/ProjectileGrowing.h"

#include "SceneObject.h"
#include "Time.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

void ProjectileGrowing::Describe(ScriptClassBuilder<ProjectileGrowing>& c) {
  c.Field("Explosion", &ProjectileGrowing::Explosion);
}

void ProjectileGrowing::OnStarted() {
  RB2D.Bind(*this);
}

void ProjectileGrowing::OnFrame() {
  Transform& transform = Object().GetTransform();
  if (Body2D* body = RB2D.Get()) body->Velocity = transform.Up() * Speed;

  // One unit of scale a second on each axis, whatever the frame rate: a shot at scale 1 is at 1.5
  // after half a second.
  float grow = GetTime().DeltaTime;
  transform.LocalScale = transform.LocalScale + Vector3{grow, grow, grow};

  Vector3 p = transform.Position();
  if (p.x > 3.0f || p.x < -3.0f || p.y < -5.2f || p.y > 5.2f) Destroy(Object());
}

void ProjectileGrowing::OnContact(SceneObject& other) {
  if (other.CompareTag("Boss")) {
    // Explode only schedules the removal, so WeaponNumber can still be read for the Damage call.
    Explode();
    if (auto* boss = other.GetComponent<EnemyCar>()) boss->Damage(WeaponNumber);
  }
  if (other.CompareTag("Enemy")) {
    Explode();
    if (auto* bike = other.GetComponent<EnemyBike>()) bike->Damage(WeaponNumber);
  }
}

void ProjectileGrowing::Explode() {
  const Transform& transform = Object().GetTransform();
  Vector3 p = transform.Position();
  if (SceneObject* effect = Instantiate(Explosion, {p.x, p.y, -1.0f}, transform.Rotation()))
    Destroy(*effect, 1.0f);
  Destroy(Object());
}
