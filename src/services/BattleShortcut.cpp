#include "services/BattleShortcut.h"

#include "ProfileStore.h"
#include "SceneObject.h"
#include "services/LoadingScreenManager.h"

namespace {
constexpr int kBattleScene = 2;
}

void BattleShortcut::Describe(ScriptClassBuilder<BattleShortcut>& c) {
  c.Field("GameMode", &BattleShortcut::GameMode).Field("LevelNumber", &BattleShortcut::LevelNumber);
}

void BattleShortcut::OnFrame() {
  GetProfile().SetInt("GameMode", GameMode);
  GetProfile().SetInt("CurentLevel", LevelNumber);
  // The loading screen the preloader has just asked for reads its target when it opens.
  LoadingScreenManager::sceneToLoad = kBattleScene;
  Destroy(Object());
}
