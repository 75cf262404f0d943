#pragma once

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 0: flies straight, explodes and vanishes at the first target.
class ProjectileNormal : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileNormal>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  int WeaponNumber = 0;
  float Speed = 5.0f;
  OwnComponent<Body2D> RB2D;

  void Explode();

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template Explosion;
};
