#include "enemies/ProjectileEnemy.h"

void ProjectileEnemy::Describe(ScriptClassBuilder<ProjectileEnemy>&) {}

void ProjectileEnemy::WeaponType(int) {}
