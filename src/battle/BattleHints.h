#pragma once

#include "Assets.h"
#include "Image.h"
#include "ScriptClass.h"

/// What the battle tells a player on top of the field: how to steer, until the first press or
/// push of a steering key, and a dimmed field with "PAUSED" while the pause button holds the
/// battle.
class BattleHints : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<BattleHints>& c) {
    c.Field("SteerHint", &BattleHints::SteerHint)
        .Field("PauseOverlay", &BattleHints::PauseOverlay)
        .Field("PauseImage", &BattleHints::PauseImage)
        .Field("PausedSprite", &BattleHints::PausedSprite)
        .Field("Panels", &BattleHints::Panels);
  }

  ObjectRef SteerHint;
  ObjectRef PauseOverlay;
  /// The pause button; it shows PausedSprite while it holds the battle.
  ComponentRef<Image> PauseImage;
  Sprite PausedSprite;
  /// Pop-ups that stop the battle on their own and bring their own backdrop.
  std::vector<ObjectRef> Panels;

  void OnStarted() override;
  void OnFrame() override;
};
