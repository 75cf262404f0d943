#include "enemies/ProjectileSplitting.h"

void ProjectileSplitting::Describe(ScriptClassBuilder<ProjectileSplitting>&) {}
