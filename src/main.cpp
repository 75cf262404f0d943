#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AssetCatalog.h"
#include "Engine.h"
#include "GameRunner.h"
#include "GameScripts.h"
#include "LoadError.h"
#include "SceneObject.h"
#include "bot/Bot.h"
#include "profile/ProfileKeys.h"
#include "services/BattleShortcut.h"
#ifdef ROADGUNNER_HAS_SDL
#include "SdlWindow.h"
#endif

namespace {

// --battle: a shortcut object, created before the first scene so that it outlives the
// preloader, redirects the start from the menu to the battle.
void PrepareBattleShortcut(Engine& engine, const CommandLine& options) {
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  GameRunner::WindowFactory window;
#ifdef ROADGUNNER_HAS_SDL
  window = SdlWindow::Open;
#endif
  GameRunner runner(RegisterGameScripts, window, PrepareBattleShortcut, Bot::Hook());
  return runner.Run(args, argv[0]);
}
