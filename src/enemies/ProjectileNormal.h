#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectileNormal : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileNormal>& c);
};
