#include "services/BattleShortcut.h"

#include "Engine.h"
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
