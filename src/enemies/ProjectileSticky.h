#pragma once

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"

/// A player shot of kind 3: sticks to the bike or boss it hits and rides with it; the target
/// then hurts itself on a timer, by its count of sticky hits. A full target (four shots on a
/// bike, nine on the boss) still counts the hit but the shot vanishes.
class ProjectileSticky : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileSticky>& c);

  void OnFrame() override;
  void OnStarted() override;
  void OnContact(SceneObject& other) override;

 private:
  float Speed = 5.0f;
  bool Stuck = false;
  ObjectRef StuckTarget;
  OwnComponent<Body2D> RB2D;

  // Stops the shot and hangs it on `target`, where it stays in place.
  void StickTo(SceneObject& target);
};
