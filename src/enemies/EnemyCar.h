#pragma once

#include "ScriptClass.h"

/// The boss car.
class EnemyCar : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<EnemyCar>& c);

  /// A player shot (or the boss's own stuck tick, with 3) hits the boss.
  void Damage(int weaponnumber);
  /// Sticky shots stuck to the boss; only ever grows.
  int StickyStuck = 0;
};
