/*
 * Steers a player shot toward PlayerCar::ClosestEnemy, which is read afresh each frame, so the
 * shot can change targets in flight. It turns its body and lets the velocity follow the facing,
 * then ends at the field's edge or in an explosion on a boss or a bike.
 */
#include "enemies/ProjectileHoming.h"

#include "SceneObject.h"
#include "battle/PlayerCar.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

void ProjectileHoming::Describe(ScriptClassBuilder<ProjectileHoming>& c) {
  c.Field("Explosion", &ProjectileHoming::Explosion);
}

void ProjectileHoming::OnStarted() {
  RB2D.Bind(*this);
}

void ProjectileHoming::OnFrame() {
  Transform& transform = Object().GetTransform();
  Body2D* body = RB2D.Get();
  if (body) body->Velocity = transform.Up() * Speed;

  // Without a target the turn rate is left as it was: a shot whose target vanished keeps
  // circling at its last rate.
  if (SceneObject* target = PlayerCar::ClosestEnemy.Get(); target && body) {
    Vector2 d = (target->GetTransform().Position().XY() - transform.Position().XY()).Normalized();
    Vector2 f = transform.Up();
    // The cross product of two unit vectors, so the sine of the angle between them. Facing (0, 1)
    // with the target at (1, 0) gives c = 1 and a turn of -200 degrees a second; a target dead
    // ahead or exactly behind gives 0 and no turn.
    float c = d.x * f.y - d.y * f.x;
    body->AngularVelocity = -c * RotateSpeed;
    body->Velocity = transform.Up() * Speed;
  }

  Vector3 p = transform.Position();
  if (p.x > 3.0f || p.x < -3.0f || p.y < -5.2f || p.y > 5.2f) Destroy(Object());
}

void ProjectileHoming::OnContact(SceneObject& other) {
  if (other.CompareTag("Boss")) {
    Explode();
    if (auto* boss = other.GetComponent<EnemyCar>()) boss->Damage(WeaponNumber);
  }
  if (other.CompareTag("Enemy")) {
    Explode();
    if (auto* bike = other.GetComponent<EnemyBike>()) bike->Damage(WeaponNumber);
  }
}

void ProjectileHoming::Explode() {
  const Transform& transform = Object().GetTransform();
  Vector3 p = transform.Position();
  if (SceneObject* effect = Instantiate(Explosion, {p.x, p.y, -1.0f}, transform.Rotation()))
    Destroy(*effect, 1.0f);
  Destroy(Object());
}
