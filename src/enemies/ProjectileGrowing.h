#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectileGrowing : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileGrowing>& c);
};
