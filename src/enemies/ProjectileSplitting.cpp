/*
 * Flies a player shot on a countdown that replaces it with two turned copies from a template. The
 * halves run this same script, and WeaponSplit keeps them off the countdown.
 */
#include "enemies/ProjectileSplitting.h"

#include "SceneObject.h"
#include "Time.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ProjectileSplitting, Explosion) <= ProjectileSplitting::HotBytes);
#pragma GCC diagnostic pop

void ProjectileSplitting::Describe(ScriptClassBuilder<ProjectileSplitting>& c) {
  c.Field("Explosion", &ProjectileSplitting::Explosion)
      .Field("SplittingWeaponTemplate", &ProjectileSplitting::SplittingWeaponTemplate);
}

void ProjectileSplitting::OnStarted() { Frame.Bind(*this); }

void ProjectileSplitting::OnFrame() {
  Frame.Fly(Object().GetTransform());

  if (!WeaponSplit) {
    LifeTimePreSplit -= GetTime().DeltaTime;
    if (LifeTimePreSplit <= 0.0f) {
      // A shot at rotation 90 leaves halves at 85 and 95.
      MakeHalf(-5.0f);
      MakeHalf(5.0f);
      Destroy(Object());
      // The shot is already destroyed, so the bounds check is skipped.
      return;
    }
  }

  PlayerShot::LeaveField(Object());
}

void ProjectileSplitting::MakeHalf(float turn) {
  const Transform& transform = Object().GetTransform();
  // The halves keep their template's scale, whatever the car made of this shot.
  SceneObject* half =
      Instantiate(SplittingWeaponTemplate, transform.Position(), transform.Rotation());
  // A missing half is skipped; the original shot still goes.
  if (!half) return;
  Transform& t = half->GetTransform();
  t.SetRotation(t.Rotation() + turn);
  // Set right after creation, before the half's countdown can run out; otherwise it would split
  // again.
  if (auto* script = half->GetComponent<ProjectileSplitting>()) script->WeaponSplit = true;
}

void ProjectileSplitting::OnContact(SceneObject& other) {
  Frame.Hit(Object(), other, Explosion, PlayerShot::AtHit::Vanish);
}
