/*
 * Registers three script classes in the given registry, each under a string equal to its class
 * name.
 */
#include "PlatformScripts.h"

#include "AdScreen.h"
#include "GamesCatalog.h"
#include "GamesScreen.h"
#include "ScriptRegistry.h"

void RegisterPlatformScripts(ScriptRegistry& registry) {
  registry.Register<GamesScreen>("GamesScreen");
  registry.Register<GamesCatalog>("GamesCatalog");
  registry.Register<AdScreen>("AdScreen");
}
