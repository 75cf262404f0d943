#pragma once

#include <cstddef>

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"

/// A player shot of kind 5: steers toward the player car's closest enemy.
class ProjectileHoming : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileHoming>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;
  // A frame reads the fields before the templates, all in the block's first cache line.
  static constexpr size_t HotBytes = 64;

 private:
  int WeaponNumber = 5;
  float Speed = 5.0f;
  // Degrees a second of turn at full deflection.
  float RotateSpeed = 200.0f;
  OwnComponent<Body2D> RB2D;

  void Explode();

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template Explosion;
};
