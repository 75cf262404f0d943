/*
 * Flies a player shot that replaces itself with two turned copies when its countdown ends, unless
 * it hits something or leaves the field first. The halves run this same code, and WeaponSplit is
 * what tells them from the first shot. A whole shot and a half report the same WeaponNumber to the
 * target they hit.
 */
#include "enemies/ProjectileSplitting.h"

#include "SceneObject.h"
#include "Time.h"
#include "enemies/EnemyBike.h"
#include "enemies/EnemyCar.h"

void ProjectileSplitting::Describe(ScriptClassBuilder<ProjectileSplitting>& c) {
  c.Field("Explosion", &ProjectileSplitting::Explosion)
      .Field("SplittingWeaponTemplate", &ProjectileSplitting::SplittingWeaponTemplate);
}

void ProjectileSplitting::OnStarted() {
  RB2D.Bind(*this);
}

void ProjectileSplitting::OnFrame() {
  Transform& transform = Object().GetTransform();
  if (Body2D* body = RB2D.Get()) body->Velocity = transform.Up() * Speed;

  // Halves skip the countdown and end only at the bounds or on a hit.
  if (!WeaponSplit) {
    LifeTimePreSplit -= GetTime().DeltaTime;
    if (LifeTimePreSplit <= 0.0f) {
      MakeHalf(-5.0f);
      MakeHalf(5.0f);
      // The shot goes even when a half could not be made.
      Destroy(Object());
      return;
    }
  }

  Vector3 p = transform.Position();
  if (p.x > 3.0f || p.x < -3.0f || p.y < -5.2f || p.y > 5.2f) Destroy(Object());
}

void ProjectileSplitting::MakeHalf(float turn) {
  const Transform& transform = Object().GetTransform();
  // The halves keep their template's scale, whatever the car made of this shot.
  SceneObject* half =
      Instantiate(SplittingWeaponTemplate, transform.Position(), transform.Rotation());
  if (!half) return;
  Transform& t = half->GetTransform();
  t.SetRotation(t.Rotation() + turn);
  // Without this flag each half would count down its own 0.5 s and split again, doubling the shots
  // each time.
  if (auto* script = half->GetComponent<ProjectileSplitting>()) script->WeaponSplit = true;
}

void ProjectileSplitting::OnContact(SceneObject& other) {
  if (other.CompareTag("Boss")) {
    Explode();
    if (auto* boss = other.GetComponent<EnemyCar>()) boss->Damage(WeaponNumber);
  }
  if (other.CompareTag("Enemy")) {
    Explode();
    if (auto* bike = other.GetComponent<EnemyBike>()) bike->Damage(WeaponNumber);
  }
}

void ProjectileSplitting::Explode() {
  const Transform& transform = Object().GetTransform();
  Vector3 p = transform.Position();
  if (SceneObject* effect = Instantiate(Explosion, {p.x, p.y, -1.0f}, transform.Rotation()))
    Destroy(*effect, 1.0f);
  Destroy(Object());
}
