#pragma once

#include <cstdint>

#include "ComponentRef.h"
#include "ObjectRef.h"

class EngineContext;
class SceneObject;
struct BattleState;

/// A script's way to its battle's state. The state is part of the director's object, so it
/// reads as none once that object is destroyed.
using BattleRef = ComponentRef<BattleState>;

/// Where a battle's director is in its flow. It moves on by itself (countdowns, the wave's last
/// bike) or on what the player's car and the boss report; only the director steps it.
enum class BattlePhase : uint8_t {
  Start,        // the battle has not begun its first wave
  WaveIntro,    // the wave's number shows; no bike yet
  Wave,         // bikes ride
  BossIntro,    // "Boss!" shows
  PlayerMove,   // the player's car drives to its place for the fight
  PlayerMoved,  // the car is in place; the boss comes on the director's next frame
  BossEntry,    // the boss drives up to its place
  BossFight,    // the boss fires and follows the car
  BossDown,     // the boss is destroyed; the director takes it up on its next frame
  Outcome,      // the battle's end is decided: won, or the player's car destroyed
};

/// What a battle script tells its director.
enum class BattleReport : uint8_t { PlayerInPosition, BossInPosition, BossDestroyed };

/// One battle's shared state: what the director keeps and the player's car, the enemies and
/// their shots, the pick-ups and the bot read and write. The battle scene's `Level` owns it and
/// sets it up when the battle starts; the other scripts find it through their scene, once.
struct BattleState {
  int Score = 0;
  float BikesInPlay = 0.0f;
  float HealthMax = 0.0f;
  float HealthCurrent = 0.0f;
  /// The player's car was destroyed.
  bool Dead = false;
  int WaveNumber = 0;
  int GameMode = 0;
  /// Stepped by the director alone; the other scripts read it, mostly through the views below,
  /// and report what they did (Report).
  BattlePhase Phase = BattlePhase::Start;
  /// Where the player's car is.
  ObjectRef PlayerCarTransform;
  /// The target of homing shots: the nearest bike, or the boss when no bike is left; none once
  /// the object is destroyed.
  ObjectRef ClosestEnemy;

  /// Neither a wave nor the boss fight: the car fires no volley and rams nothing, the boss
  /// neither fires nor follows the car.
  bool Interlude() const { return Phase != BattlePhase::Wave && Phase != BattlePhase::BossFight; }
  bool InterludeNextWave() const { return Phase == BattlePhase::WaveIntro; }
  bool InterludeBossIncoming() const { return Phase == BattlePhase::BossIntro; }
  bool InterludeMovePlayer() const { return Phase == BattlePhase::PlayerMove; }
  bool InterludePlayerMoved() const { return Phase == BattlePhase::PlayerMoved; }
  bool StartGame() const { return Phase == BattlePhase::Start; }
  bool BossDead() const { return Phase == BattlePhase::BossDown; }

  /// Adds a kill's points. From the car's destruction on the score stays as it was reported:
  /// shots still in flight and a boss that dies afterwards add nothing.
  void AddScore(int64_t points);

  /// Tells the battle's director; nothing when there is no battle.
  static void Report(const BattleRef& battle, BattleReport report);

  /// Makes `state`, part of the director `owner`, the battle of the scene `owner` lives in.
  static void Register(const SceneObject& owner, BattleState& state);
  /// The battle of the scene `object` lives in; none when that scene holds no battle.
  static BattleRef Of(const SceneObject& object);
  /// The battle of the scene with that id in an engine; none when it holds no battle.
  static BattleRef InScene(EngineContext& engine, int sceneId);
};
