#include "enemies/EnemyBike.h"

void EnemyBike::Describe(ScriptClassBuilder<EnemyBike>&) {}

void EnemyBike::Damage(int) {}
