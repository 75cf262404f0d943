#pragma once

#include "Body2D.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 4: grows while it flies, without limit; its collider grows with it.
class ProjectileGrowing : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileGrowing>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

  Template Explosion;

 private:
  int WeaponNumber = 4;
  float Speed = 5.0f;
  ComponentRef<Body2D> RB2D;

  void Explode();
};
