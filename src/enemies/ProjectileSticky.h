#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectileSticky : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileSticky>& c);
};
