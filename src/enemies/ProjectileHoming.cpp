/*
 * Steers a player shot by setting its body's spin toward the battle's closest enemy; the next
 * frame's Fly turns the velocity to the new facing. The target is looked up every frame, so a shot
 * can switch enemies in flight.
 */
#include "enemies/ProjectileHoming.h"

#include "SceneObject.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ProjectileHoming, Explosion) <= ProjectileHoming::HotBytes);
#pragma GCC diagnostic pop

void ProjectileHoming::Describe(ScriptClassBuilder<ProjectileHoming>& c) {
  c.Field("Explosion", &ProjectileHoming::Explosion);
}

void ProjectileHoming::OnStarted() {
  Frame.Bind(*this);
  battle_ = BattleState::Of(Object());
}

void ProjectileHoming::OnFrame() {
  Transform& transform = Object().GetTransform();
  Body2D* body = Frame.Fly(transform);

  // Without a target the turn rate is left as it was: a shot whose target vanished keeps
  // circling at its last rate.
  const BattleState* battle = battle_.Get();
  if (SceneObject* target = battle ? battle->ClosestEnemy.Get() : nullptr; target && body) {
    Vector2 d = (target->GetTransform().Position().XY() - transform.Position().XY()).Normalized();
    Vector2 f = transform.Up();
    // The cross product is the sine of the angle to the target. Facing (0, 1) with the target at
    // (1, 0), c is 1 and the spin -200; dead ahead or straight behind it is 0.
    float c = d.x * f.y - d.y * f.x;
    body->AngularVelocity = -c * RotateSpeed;
  }

  PlayerShot::LeaveField(Object());
}

void ProjectileHoming::OnContact(SceneObject& other) {
  Frame.Hit(Object(), other, Explosion, PlayerShot::AtHit::Vanish);
}
