#include "enemies/ProjectileSticky.h"

void ProjectileSticky::Describe(ScriptClassBuilder<ProjectileSticky>&) {}
