#pragma once

#include "ScriptClass.h"

/// The battle's director. Its static fields are the battle-wide state that the other battle
/// scripts read and write; they are reset when a battle starts.
class Level : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Level>& c);

  static int Score;
  static float BikesInPlay;
  static float HealthMax;
  static float HealthCurrent;
  static bool Dead;
  static bool BossDead;
  static bool Interlude;
  static bool InterludeNextWave;
  static bool InterludeBossIncoming;
  static bool InterludeMovePlayer;
  static bool InterludePlayerMoved;
  static int WaveNumber;
  static int GameMode;
  static bool StartGame;
};
