#pragma once

#include <array>
#include <vector>

#include "Assets.h"
#include "Image.h"
#include "ScriptClass.h"
#include "SpriteRenderer.h"
#include "Template.h"
#include "battle/BattleState.h"

/// The boss car: drives up from below and turns to face down the road, then follows the
/// player's car along the top, fires one of its three gun groups per volley and shows its health
/// on the boss bar. Player shots report the hits; the boss has no contact handler of its own.
class EnemyCar final : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<EnemyCar>& c);

  void OnStarted() override;
  void OnFixedStep() override;
  void OnFrame() override;

  /// A player shot (or the boss's own stuck tick, with 3) hits the boss. Death waits for the
  /// boss's next frame.
  void Damage(int weaponnumber);

  ComponentRef<SpriteRenderer> BossVehicle;
  std::vector<Sprite> BossSprites;

 private:
  float Speed = 0.5f;
  float FirePauseTimer = 2.0f;
  float FirePauseTimerTemp = 2.0f;
  int ShotsFired = 0;
  bool AlternateAttack = false;
  int GunToFire = 0;

 public:
  ObjectRef Gun0TopRight;
  ObjectRef Gun0TopLeft;
  ObjectRef Gun1FrontRight;
  ObjectRef Gun1FrontLeft;
  ObjectRef Gun2BackRight;
  ObjectRef Gun2BackLeft;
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
  std::array<int, 6> ProjectileNumber{};

 public:
  std::vector<Template> Projectile;

 private:
  std::array<Template, 3> ProjectileForGun;
  float HealthMax = 0.0f;
  float HealthCurrent = 0.0f;

 public:
  Template BossExplosion;

 private:
  ComponentRef<Image> BossHealthImage;
  bool InterludeBossInPosition = false;

 public:
  /// Sticky shots stuck to the boss; only ever grows.
  int StickyStuck = 0;

 private:
  float StuckTimer = 0.5f;
  float StuckTimerTemp = 0.0f;

 public:
  Template StuckExplosion;
  std::vector<ObjectRef> StickySpawnpoint;

 private:
  void SetCarDetails();
  void Attack();
  void Die();
  void StuckTick();
  // One volley shot from a muzzle point, turned by `turn` degrees; null when the muzzle or the
  // template is missing.
  SceneObject* Fire(int group, const ObjectRef& spawnpoint, float turn);
  void Emit(const char* action);

 private:
  BattleRef battle_;
};
