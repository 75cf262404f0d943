#pragma once

#include "ComponentRef.h"
#include "ObjectRef.h"

class EngineContext;
class SceneObject;
struct BattleState;

/// A script's way to its battle's state. The state is part of the director's object, so it
/// reads as none once that object is destroyed.
using BattleRef = ComponentRef<BattleState>;

/// One battle's shared state: what the director keeps and the player's car, the enemies and
/// their shots, the pick-ups and the bot read and write. The battle scene's `Level` owns it and
/// sets it up when the battle starts; the other scripts find it through their scene, once.
struct BattleState {
  int Score = 0;
  float BikesInPlay = 0.0f;
  float HealthMax = 0.0f;
  float HealthCurrent = 0.0f;
  bool Dead = false;
  bool BossDead = false;
  bool Interlude = true;
  bool InterludeNextWave = false;
  bool InterludeBossIncoming = false;
  bool InterludeMovePlayer = false;
  bool InterludePlayerMoved = false;
  int WaveNumber = 0;
  int GameMode = 0;
  bool StartGame = true;
  /// Where the player's car is.
  ObjectRef PlayerCarTransform;
  /// The target of homing shots: the nearest bike, or the boss when no bike is left; none once
  /// the object is destroyed.
  ObjectRef ClosestEnemy;

  /// Makes `state`, part of the director `owner`, the battle of the scene `owner` lives in.
  static void Register(const SceneObject& owner, BattleState& state);
  /// The battle of the scene `object` lives in; none when that scene holds no battle.
  static BattleRef Of(const SceneObject& object);
  /// The battle of the scene with that id in an engine; none when it holds no battle.
  static BattleRef InScene(EngineContext& engine, int sceneId);
};
