#pragma once

#include "ScriptClass.h"

/// A player shot.
class ProjectilePenetrating : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<ProjectilePenetrating>& c);
};
