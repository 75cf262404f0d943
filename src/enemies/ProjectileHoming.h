#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectileHoming : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileHoming>& c);
};
