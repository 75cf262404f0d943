#include "enemies/ProjectilePenetrating.h"

#include "Prefetch.h"
#include "SceneObject.h"

// One line in all: with no HotBytes the hook pass reads the whole script, so a field past the
// line would bring a second line in for every shot.
static_assert(sizeof(ProjectilePenetrating) <= kCacheLine);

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
