/*
 * Registers no fields for this shot: Describe leaves the builder untouched.
 */
#include "enemies/ProjectilePenetrating.h"

void ProjectilePenetrating::Describe(ScriptClassBuilder<ProjectilePenetrating>&) {}
