#pragma once

#include "ScriptClass.h"

/// An enemy shot, of one of six kinds.
class ProjectileEnemy : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileEnemy>& c);

  /// Sets the shot's kind; called by its shooter right after creating it.
  void WeaponType(int tempweapontype);
};
