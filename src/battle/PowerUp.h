#pragma once

#include <vector>

#include "Assets.h"
#include "ScriptClass.h"
#include "Vector3.h"
#include "battle/BattleState.h"

/// The pick-up a destroyed bike leaves: by chance health, currency, a gem or nothing. It drifts
/// down and pays when the player's car touches it; currency and gems reach the profile at once.
class PowerUp : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<PowerUp>& c);

  void OnStarted() override;
  void OnFrame() override;
  void OnContact(SceneObject& other) override;

 private:
  float Speed = 1.0f;
  Vector3 Scale{1.25f, 1.25f, 1.25f};
  int PowerUpNumber = 0;
  BattleRef battle_;

 public:
  /// The picture of each kind: health, currency, gem.
  std::vector<Sprite> PowerUpSprites;
};
