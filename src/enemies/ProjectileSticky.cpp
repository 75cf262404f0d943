/*
 * Flies a player shot until it touches a boss or bike, then parents it to the target and raises
 * the target's StickyStuck count.
 */
#include "enemies/ProjectileSticky.h"

#include <cstddef>

#include "SceneObject.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

namespace {
// Shots beyond these counts on one target vanish at once.
constexpr int kBikeHolds = 4;
constexpr int kBossHolds = 9;
}  // namespace

void ProjectileSticky::Describe(ScriptClassBuilder<ProjectileSticky>&) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  // Here, where the private fields are in reach.
  static_assert(offsetof(ProjectileSticky, StuckTarget) <= HotBytes);
#pragma GCC diagnostic pop
}

void ProjectileSticky::OnStarted() { Frame.Bind(*this); }

void ProjectileSticky::OnFrame() {
  // Once stuck the shot rides with its target.
  if (!Stuck) Frame.Fly(Object().GetTransform());
  // Runs for stuck shots too, so one carried out of the field by its target is removed.
  PlayerShot::LeaveField(Object());
}

void ProjectileSticky::StickTo(SceneObject& target) {
  // Fly no longer runs once the shot is stuck, so its last velocity would otherwise remain.
  if (Body2D* body = Frame.RB2D.Get()) body->Velocity = Vector2{};
  StuckTarget = target.Ref();
  Object().SetParent(&target);
}

void ProjectileSticky::OnContact(SceneObject& other) {
  if (other.CompareTag("Boss")) {
    StickTo(other);
    auto* boss = other.GetComponent<EnemyCar>();
    if (boss) ++boss->StickyStuck;
    // The count already includes this shot: the ninth stays, the tenth is destroyed.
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
