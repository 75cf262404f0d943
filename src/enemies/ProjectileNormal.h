#pragma once

#include "ScriptClass.h"
#include "Template.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that flies straight, explodes and vanishes at the first target.
class ProjectileNormal : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileNormal>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  PlayerShot Frame{ShotKinds::NumberOf("ProjectileNormal")};

 public:
  // Cold: read only when a shot hits; the fields each frame reads come first, in the block's
  // first cache line.
  Template Explosion;
};
