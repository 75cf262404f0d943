#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectileSplitting : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectileSplitting>& c);
};
