#include "enemies/ProjectileNormal.h"

#include <cstddef>

#include "SceneObject.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ProjectileNormal, Explosion) <= 64);
#pragma GCC diagnostic pop

void ProjectileNormal::Describe(ScriptClassBuilder<ProjectileNormal>& c) {
  c.Field("Explosion", &ProjectileNormal::Explosion);
}

void ProjectileNormal::OnStarted() { Frame.Bind(*this); }

void ProjectileNormal::OnFrame() {
  Frame.Fly(Object().GetTransform());
  PlayerShot::LeaveField(Object());
}

void ProjectileNormal::OnContact(SceneObject& other) {
  Frame.Hit(Object(), other, Explosion, PlayerShot::AtHit::Vanish);
}
