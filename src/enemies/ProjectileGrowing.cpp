#include "enemies/ProjectileGrowing.h"

#include <cstddef>

#include "SceneObject.h"
#include "Time.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ProjectileGrowing, Explosion) <= 64);
#pragma GCC diagnostic pop

void ProjectileGrowing::Describe(ScriptClassBuilder<ProjectileGrowing>& c) {
  c.Field("Explosion", &ProjectileGrowing::Explosion);
}

void ProjectileGrowing::OnStarted() { Frame.Bind(*this); }

void ProjectileGrowing::OnFrame() {
  Transform& transform = Object().GetTransform();
  Frame.Fly(transform);

  const float grow = GetTime().DeltaTime;
  transform.LocalScale = transform.LocalScale + Vector3{grow, grow, grow};

  PlayerShot::LeaveField(Object());
}

void ProjectileGrowing::OnContact(SceneObject& other) {
  Frame.Hit(Object(), other, Explosion, PlayerShot::AtHit::Vanish);
}
