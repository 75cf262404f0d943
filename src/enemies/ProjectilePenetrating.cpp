#include "enemies/ProjectilePenetrating.h"

#include <cstddef>

#include "SceneObject.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ProjectilePenetrating, Explosion) <= 64);
#pragma GCC diagnostic pop

void ProjectilePenetrating::Describe(ScriptClassBuilder<ProjectilePenetrating>& c) {
  c.Field("Explosion", &ProjectilePenetrating::Explosion);
}

void ProjectilePenetrating::OnStarted() { Frame.Bind(*this); }

void ProjectilePenetrating::OnFrame() {
  Frame.Fly(Object().GetTransform());
  PlayerShot::LeaveField(Object());
}

void ProjectilePenetrating::OnContact(SceneObject& other) {
  Frame.Hit(Object(), other, Explosion, PlayerShot::AtHit::FlyOn);
}
