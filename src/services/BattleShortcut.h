#pragma once

#include "ScriptClass.h"

/// The developer's way straight into a battle (--battle MODE:LEVEL).
class BattleShortcut : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<BattleShortcut>& c);
};
