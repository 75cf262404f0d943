#include "enemies/ProjectileGrowing.h"

void ProjectileGrowing::Describe(ScriptClassBuilder<ProjectileGrowing>&) {}
