// The garage on its real scene, headless: a whole engine frame with the shop page showing, with
// nothing changed and after a change of the profile (then the top bar and the page re-read
// about twenty profile values and re-tint their widgets), and the opening of the level select
// (the daily draw, the won-level record, covers and tints).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AssetCatalog.h"
#include "Clock.h"
#include "Engine.h"
#include "GameScripts.h"
#include "PlatformScripts.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "ScriptRegistry.h"
#include "menu/Menu.h"
#include "profile/ProfileKeys.h"
#include "services/LoadingScreenManager.h"

namespace {

class MenuRig {
 public:
  MenuRig() {
    RegisterPlatformScripts(Registry);
    RegisterGameScripts(Registry);
    Assets =
        std::make_unique<AssetCatalog>(std::filesystem::path(ROADGUNNER_BUILD_ASSETS), Registry);
    Profile = ProfileStore::InMemory();
    DeviceClock.SetUtcNow(639'000'000'000'000'000);
    Game = std::make_unique<Engine>(*Assets, *Profile, DeviceClock, Engine::Settings{1, true});
    Game->GetLog().SetEcho(false);
    for (const auto& d : ProfileKeys::FirstRunDefaults())
      if (auto* i = std::get_if<int>(&d.Value)) Profile->SetInt(d.Key, *i);
    Profile->SetString("UnlockedLevels", ProfileKeys::EmptyUnlockedLevels());
    Profile->SetInt("Gems", 600);
    Profile->SetInt("Currency", 12000);
    Game->GetScenes().LoadScene(1);
    Game->Frame(1.0f / 60.0f);
    Game->Frame(1.0f / 60.0f);
    GarageScript = Game->GetWorld().Find("Menu")->GetComponent<Menu>();
  }

  ScriptRegistry Registry;
  std::unique_ptr<AssetCatalog> Assets;
  std::unique_ptr<ProfileStore> Profile;
  Clock DeviceClock;
  std::unique_ptr<Engine> Game;
  Menu* GarageScript = nullptr;

  // As a button bound to `operation` does.
  void Press(const std::string& operation) {
    GarageScript->Class()->FindOperation(operation)->Call(*GarageScript, {});
  }
};

void BM_MenuShopFrame(benchmark::State& state) {
  MenuRig rig;
  rig.Press("Shop");
  for (auto _ : state) rig.Game->Frame(1.0f / 60.0f);
}
BENCHMARK(BM_MenuShopFrame)->Unit(benchmark::kMicrosecond);

void BM_MenuShopFrameAfterAChange(benchmark::State& state) {
  MenuRig rig;
  rig.Press("Shop");
  int gems = 600;
  for (auto _ : state) {
    rig.Profile->SetInt("Gems", gems ^= 1);
    rig.Game->Frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_MenuShopFrameAfterAChange)->Unit(benchmark::kMicrosecond);

void BM_MenuOpenLevelSelect(benchmark::State& state) {
  MenuRig rig;
  for (auto _ : state) {
    rig.Press("StartGame");
    state.PauseTiming();
    rig.Press("Armory");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MenuOpenLevelSelect)->Unit(benchmark::kMicrosecond);

}  // namespace
