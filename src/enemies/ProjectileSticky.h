#pragma once

#include <cstddef>

#include "ObjectRef.h"
#include "ScriptClass.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that sticks to the bike or boss it hits and rides with it; the target
/// then hurts itself on a timer, by its count of sticky hits. A full target (four shots on a
/// bike, nine on the boss) still counts the hit but the shot vanishes.
class ProjectileSticky : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileSticky>& c);

  void OnFrame() override;
  void OnStarted() override;
  void OnContact(SceneObject& other) override;
  // A frame reads the fields before StuckTarget, all in the block's first cache line.
  static constexpr size_t HotBytes = 64;

 private:
  // Its weapon number is never passed on: the target's own tick does the damage.
  PlayerShot Frame{ShotKinds::NumberOf("ProjectileSticky")};
  bool Stuck = false;
  // Cold: written when the shot sticks, read by nothing in its frame.
  ObjectRef StuckTarget;

  // Stops the shot and hangs it on `target`, where it stays in place.
  void StickTo(SceneObject& target);
};
