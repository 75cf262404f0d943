#pragma once

#include <vector>

#include "Assets.h"
#include "ScriptClass.h"
#include "SpriteRenderer.h"
#include "Template.h"
#include "battle/BattleState.h"

/// An enemy bike of a wave: rides down the road, fires enemy shots from two gun points and, on
/// death, explodes, scores and leaves a pick-up. Player shots and the player's car report the
/// hits; the bike has no contact handler of its own.
class EnemyBike final : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<EnemyBike>& c);

  void OnStarted() override;
  void OnFrame() override;

  /// A player shot (or the bike's own stuck tick, with 3) hits the bike. Death waits for the
  /// bike's next frame.
  void Damage(int weaponnumber);

 private:
  const float Speed = 0.5f;
  float FirePauseTimer = 0.0f;
  float FirePauseTimerTemp = 0.0f;

 public:
  std::vector<Sprite> EnemyBikeSprites;
  ComponentRef<SpriteRenderer> EnemyBikeSpriteRenderer;
  ObjectRef SpawnpointBikeLeft;
  ObjectRef SpawnpointBikeRight;
  std::vector<Template> Projectiles;

 private:
  bool SwitchFire = false;
  float HealthCurrent = 0.0f;

 public:
  Template Explosion;

 private:
  int ProjectileNumber = 0;

 public:
  Template PowerUp;
  /// Sticky shots stuck to this bike; only ever grows.
  int StickyStuck = 0;

 private:
  const float StuckTimer = 0.5f;
  float StuckTimerTemp = 0.0f;

 public:
  Template StuckExplosion;
  std::vector<ObjectRef> StickySpawnpoint;

 private:
  void Attack();
  // One shot from a gun point, turned by `turn` degrees.
  void Fire(const ObjectRef& spawnpoint, float turn);
  void Emit(const char* action);

  // Left at the bottom this frame: the director has already been told it is gone.
  bool left_ = false;
  BattleRef battle_;
};
