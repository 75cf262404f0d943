#pragma once

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"
#include "Vector3.h"

/// An enemy shot, of one of six kinds: straight, surging, weaving, stop-and-go, splitting and
/// growing. It flies along its facing and hurts the player's car on contact.
class ProjectileEnemy final : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileEnemy>& c);

  /// Sets the shot's kind; called by its shooter right after creating it.
  void WeaponType(int tempweapontype);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  int WeaponNumber = 0;
  float Speed = 0.0f;
  OwnComponent<Body2D> RB2D;
  Vector3 StartingPosition;
  bool Weapon2Movement = true;
  bool Weapon3Movement = true;
  float Weapon3Position = 0.0f;
  bool Weapon4Split = false;

  void Explode();
  // Kinds 1 and 3: a normal-speed phase, then one at `secondSpeed`.
  void Pulse(float normalSpeed, float secondSpeed);
  void Weave();
  void Split();
  void Grow();

 public:
  // Cold: read only when a shot hits or splits; the fields each frame reads come first.
  Template ExplosionProjectileNormalRed;
  Template Weapon4;
};
