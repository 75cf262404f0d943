#pragma once

#include <cstddef>
#include <cstdint>

#include "Body2D.h"
#include "OwnComponent.h"
#include "ScriptClass.h"
#include "Template.h"
#include "Vector2.h"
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

  // What a frame reads, whichever the kind, fills the block's first cache line: a second line
  // for every enemy shot would be a large share of what the hook pass brings in.
  static constexpr size_t HotBytes = 64;

 private:
  OwnComponent<Body2D> RB2D;
  float Speed = 0.0f;
  int WeaponNumber = 0;
  // Where it started: x for the weave, y for the split and the growth.
  Vector2 StartingPosition;
  float Weapon3Position = 0.0f;
  bool Weapon2Movement = true;
  bool Weapon3Movement = true;
  bool Weapon4Split = false;
  // The game mode, which holds for the battle (the battle brings it into range when it starts).
  int8_t Mode = 0;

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
