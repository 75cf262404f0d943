/*
 * Flies a player shot until it meets a boss or a bike, then parents it to that target and raises
 * the target's StickyStuck count. It never calls Damage itself; the count is all it hands over.
 */
#include "enemies/ProjectileSticky.h"

#include "SceneObject.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

namespace {
// Shots beyond these counts on one target vanish at once.
constexpr int kBikeHolds = 4;
constexpr int kBossHolds = 9;
}  // namespace

void ProjectileSticky::Describe(ScriptClassBuilder<ProjectileSticky>&) {}

void ProjectileSticky::OnStarted() {
  RB2D.Bind(*this);
}

void ProjectileSticky::OnFrame() {
  Transform& transform = Object().GetTransform();
  // Once stuck the shot rides with its target.
  if (!Stuck)
    if (Body2D* body = RB2D.Get()) body->Velocity = transform.Up() * Speed;

  Vector3 p = transform.Position();
  if (p.x > 3.0f || p.x < -3.0f || p.y < -5.2f || p.y > 5.2f) Destroy(Object());
}

void ProjectileSticky::StickTo(SceneObject& target) {
  // OnFrame stops setting the velocity once Stuck is true, so the last flight velocity would
  // otherwise remain.
  if (Body2D* body = RB2D.Get()) body->Velocity = Vector2{};
  StuckTarget = target.Ref();
  Object().SetParent(&target);
}

void ProjectileSticky::OnContact(SceneObject& other) {
  if (other.CompareTag("Boss")) {
    StickTo(other);
    auto* boss = other.GetComponent<EnemyCar>();
    if (boss) ++boss->StickyStuck;
    // The count is raised before the test: the ninth hit stays on the boss, the tenth makes it 10
    // and the shot goes.
    if (boss && boss->StickyStuck > kBossHolds)
      Destroy(Object());
    else
      Stuck = true;
  }
  if (other.CompareTag("Enemy")) {
    StickTo(other);
    auto* bike = other.GetComponent<EnemyBike>();
    if (bike) ++bike->StickyStuck;
    Stuck = true;
    if (bike && bike->StickyStuck > kBikeHolds) Destroy(Object());
  }
}
