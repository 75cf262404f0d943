#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Assets.h"
#include "ScriptClass.h"
#include "Template.h"
#include "battle/BattleState.h"

/// The player's armed car: dressed from the profile, steered by the touch, fires every mounted
/// gun in volleys and keeps its place and the nearest enemy (the homing shots' target) in its
/// battle's state.
class PlayerCar : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<PlayerCar>& c);

  void OnStarted() override;
  void OnFixedStep() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

  /// The nearest shown object tagged "Enemy", respectively "Boss"; none when there is none.
  ObjectRef FindClosestEnemyBike() const;
  ObjectRef FindClosestEnemyBoss() const;
  /// Fires one volley once the volley countdown has run out.
  void Attack();

  Template Explosion;
  std::vector<Sprite> CarSprites;

 private:
  float MoveSpeed = 0.05f;
  float FireTimer = 0.25f;
  float FireTimerTemp = 0.0f;
  // Entries 0 and 1 (the top guns) are always mounted and never read.
  std::array<bool, 6> Gun{};

 public:
  ObjectRef Gun1TopRight;
  ObjectRef Gun1TopLeft;
  ObjectRef Gun2FrontRight;
  ObjectRef Gun2FrontLeft;
  ObjectRef Gun3BackRight;
  ObjectRef Gun3BackLeft;
  ObjectRef SpawnpointTopRightLeft;
  ObjectRef SpawnpointTopRightRight;
  ObjectRef SpawnpointTopLeftLeft;
  ObjectRef SpawnpointTopLeftRight;
  ObjectRef SpawnpointRightFront1;
  ObjectRef SpawnpointRightFront2;
  ObjectRef SpawnpointRightFront3;
  ObjectRef SpawnpointLeftFront1;
  ObjectRef SpawnpointLeftFront2;
  ObjectRef SpawnpointLeftFront3;
  ObjectRef SpawnpointBackRight;
  ObjectRef SpawnpointBackLeft;

 private:
  std::array<int32_t, 6> ProjectileNumber{};

 public:
  std::vector<Template> Projectile;

 private:
  std::array<Template, 6> ProjectileForGun{};
  BattleRef battle_;

  ObjectRef FindClosest(const char* tag) const;
  // Moves the car a MoveSpeed share of the way from where it is toward `target`, at depth 0.
  Vector2 StepToward(Vector2 target) const;
};
