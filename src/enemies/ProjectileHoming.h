#pragma once

#include <cstddef>

#include "ScriptClass.h"
#include "Template.h"
#include "battle/BattleState.h"
#include "enemies/PlayerShot.h"
#include "profile/ShotKinds.h"

/// A player shot that steers toward the player car's closest enemy.
class ProjectileHoming : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileHoming>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;
  // A frame reads the fields before the templates, all in the block's first cache line.
  static constexpr size_t HotBytes = 64;

 private:
  PlayerShot Frame{ShotKinds::NumberOf("ProjectileHoming")};
  // Degrees a second of turn at full deflection.
  float RotateSpeed = 200.0f;

 public:
  // Cold: read only when a shot hits; the fields each frame reads come first.
  Template Explosion;

 private:
  BattleRef battle_;
};
