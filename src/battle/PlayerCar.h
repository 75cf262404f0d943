#pragma once

#include "ScriptClass.h"

/// The player's armed car.
class PlayerCar : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<PlayerCar>& c);

  /// Where the player's car is.
  static ObjectRef PlayerCarTransform;
  /// The target of homing shots: the nearest bike, or the boss when no bike is left; none once
  /// the object is destroyed.
  static ObjectRef ClosestEnemy;
};
