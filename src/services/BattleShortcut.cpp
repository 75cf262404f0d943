#include "services/BattleShortcut.h"

void BattleShortcut::Describe(ScriptClassBuilder<BattleShortcut>&) {}
