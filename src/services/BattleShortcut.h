#pragma once

#include "ScriptClass.h"

struct CommandLine;
class Engine;

/// The developer's way straight into a battle (--battle MODE:LEVEL): on its first frame, after
/// the preloader has written the profile and opened the loading screen, it picks the battle's
/// mode and level and turns the loading screen towards the battle instead of the menu.
class BattleShortcut : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<BattleShortcut>& c);

  /// 0 Easy to 3 Extreme.
  int GameMode = 0;
  /// 1 to 10 (1 for Extreme).
  int LevelNumber = 1;

  void OnFrame() override;

  /// The run's start-up hook: with --battle, or when a run record plays (in the mode and level
  /// it holds), a shortcut object made before the first scene, so that it outlives the
  /// preloader, turns the start from the menu to the battle.
  static void Prepare(Engine& engine, const CommandLine& options);
};
