#pragma once

#include "ScriptClass.h"
#include "Template.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that grows while it flies, without limit; its collider grows with it.
class ProjectileGrowing : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileGrowing>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  PlayerShot Frame{ShotKinds::NumberOf("ProjectileGrowing")};

 public:
  // Cold: read only when a shot hits; the fields each frame reads come first, in the block's
  // first cache line.
  Template Explosion;
};
