#pragma once

#include "Body2D.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 5: steers toward the player car's closest enemy.
class ProjectileHoming : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileHoming>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

  Template Explosion;

 private:
  int WeaponNumber = 5;
  float Speed = 5.0f;
  // Degrees a second of turn at full deflection.
  float RotateSpeed = 200.0f;
  ComponentRef<Body2D> RB2D;

  void Explode();
};
