#include "enemies/ProjectileGrowing.h"

#include "Prefetch.h"
#include "SceneObject.h"
#include "Time.h"

// One line in all: with no HotBytes the hook pass reads the whole script, so a field past the
// line would bring a second line in for every shot.
static_assert(sizeof(ProjectileGrowing) <= kCacheLine);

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
