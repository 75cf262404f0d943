#pragma once

#include "ScriptClass.h"
#include "Template.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that flies straight through every target, exploding at each; it
/// ends only at the bounds.
class ProjectilePenetrating : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectilePenetrating>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  PlayerShot Frame{ShotKinds::NumberOf("ProjectilePenetrating")};

 public:
  // Cold: read only when a shot hits; the fields each frame reads come first, in the block's
  // first cache line.
  Template Explosion;
};
