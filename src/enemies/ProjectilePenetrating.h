#pragma once

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 1: flies straight through every target, exploding at each.
class ProjectilePenetrating : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectilePenetrating>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  int WeaponNumber = 1;
  float Speed = 5.0f;
  OwnComponent<Body2D> RB2D;

  // The effect only: the shot flies on and ends at the bounds.
  void Explode();

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template Explosion;
};
