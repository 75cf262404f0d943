#include "enemies/ProjectileNormal.h"

#include "Prefetch.h"
#include "SceneObject.h"

// One line in all: with no HotBytes the hook pass reads the whole script, so a field past the
// line would bring a second line in for every shot.
static_assert(sizeof(ProjectileNormal) <= kCacheLine);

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
