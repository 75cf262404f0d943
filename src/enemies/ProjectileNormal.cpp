#include "enemies/ProjectileNormal.h"

void ProjectileNormal::Describe(ScriptClassBuilder<ProjectileNormal>&) {}
