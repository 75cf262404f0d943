#include "GameScripts.h"

#include "ScriptRegistry.h"
#include "profile/Preloader.h"
#include "services/LoadingScreenManager.h"

void RegisterGameScripts(ScriptRegistry& registry) {
  registry.Register<Preloader>("Preloader");
  registry.Register<LoadingScreenManager>("LoadingScreenManager");
}
