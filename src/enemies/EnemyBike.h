#pragma once

#include "ScriptClass.h"

/// An enemy bike of a wave.
class EnemyBike : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<EnemyBike>& c);

  /// A player shot (or the bike's own stuck tick, with 3) hits the bike.
  void Damage(int weaponnumber);
  /// Sticky shots stuck to this bike; only ever grows.
  int StickyStuck = 0;
};
