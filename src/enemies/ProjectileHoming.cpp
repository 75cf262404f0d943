#include "enemies/ProjectileHoming.h"

void ProjectileHoming::Describe(ScriptClassBuilder<ProjectileHoming>&) {}
