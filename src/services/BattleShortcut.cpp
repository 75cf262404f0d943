#include "services/BattleShortcut.h"

#include <optional>
#include <utility>

#include "AssetCatalog.h"
#include "CommandLine.h"
#include "Engine.h"
#include "LoadError.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

namespace {
constexpr int kBattleScene = 2;
}

void BattleShortcut::Describe(ScriptClassBuilder<BattleShortcut>& c) {
  c.Field("GameMode", &BattleShortcut::GameMode).Field("LevelNumber", &BattleShortcut::LevelNumber);
}

void BattleShortcut::OnFrame() {
  ProfileKeys::GameMode.Set(GetProfile(), GameMode);
  ProfileKeys::CurentLevel.Set(GetProfile(), LevelNumber);
  // The loading screen the preloader has just asked for reads its target when it opens.
  LoadingScreenManager::Run(GetEngine()).sceneToLoad = kBattleScene;
  Destroy(Object());
}

void BattleShortcut::Prepare(Engine& engine, const CommandLine& options) {
  std::optional<std::pair<int, int>> battle = options.Battle;
  // A played run record goes into its battle the same way, in the mode and level it holds.
  if (engine.GetRunRecorder().Playing()) {
    battle = {ProfileKeys::GameMode.Get(engine.GetProfile()),
              ProfileKeys::CurentLevel.Get(engine.GetProfile())};
  }
  if (!battle) return;
  try {
    SceneObject* o =
        engine.Instantiate(engine.GetAssets().LoadTemplate("battle_shortcut"), {}, 0.0f);
    BattleShortcut* shortcut = o ? o->GetComponent<BattleShortcut>() : nullptr;
    if (!shortcut) {
      engine.GetLog().Error("--battle: the battle_shortcut template has no BattleShortcut");
      return;
    }
    shortcut->GameMode = battle->first;
    shortcut->LevelNumber = battle->second;
  } catch (const LoadError& e) {
    engine.GetLog().Error(std::string("--battle: ") + e.what());
  }
}
