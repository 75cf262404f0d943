#include "battle/PowerUp.h"

void PowerUp::Describe(ScriptClassBuilder<PowerUp>&) {}
