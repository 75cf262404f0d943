#pragma once

#include "ScriptClass.h"

/// The pick-up a destroyed bike leaves.
class PowerUp : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<PowerUp>& c);
};
