#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "AssetCatalog.h"
#include "Clock.h"
#include "Engine.h"
#include "PlatformScripts.h"
#include "ProfileStore.h"
#include "ScriptRegistry.h"

/// An engine for tests: an in-memory profile, a fixed clock, captured log and trace, and either
/// the real assets folder or none (inline scene text only).
class TestEngine {
 public:
  /// `registerScripts` adds the script classes the test's scenes use.
  template <class F>
  explicit TestEngine(F registerScripts, bool realAssets = false,
                      std::filesystem::path assets = {}) {
    RegisterPlatformScripts(Registry);
    registerScripts(Registry);
    if (!assets.empty())
      Assets = std::make_unique<AssetCatalog>(assets, Registry);
    else if (realAssets)
      Assets =
          std::make_unique<AssetCatalog>(std::filesystem::path(ROADGUNNER_BUILD_ASSETS), Registry);
    else
      Assets = std::make_unique<AssetCatalog>(Registry);
    DeviceClock.SetUtcNow(639'000'000'000'000'000);
    Reinstall();
  }

  /// A new engine over an empty profile and the same assets, as on a first boot.
  void Reinstall() {
    Game.reset();
    Profile = ProfileStore::InMemory();
    Game = std::make_unique<Engine>(*Assets, *Profile, DeviceClock, Engine::Settings{7, true});
    Game->GetLog().SetEcho(false);
    Game->GetLog().SetCapture(true);
    Game->GetTrace().SetCapture(true);
  }

  /// Opens inline scene text as the active scene, at once.
  void Open(const std::string& text, int buildIndex = 1) {
    auto tree = Assets->ParseScene(text, "test.json");
    Game->GetScenes().OpenTree(tree, buildIndex, SceneManager::LoadMode::Single);
  }
  void Frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Game->Frame(dt);
  }
  SceneObject* Find(const std::string& path) { return Game->GetWorld().Find(path); }

  ScriptRegistry Registry;
  std::unique_ptr<AssetCatalog> Assets;
  std::unique_ptr<ProfileStore> Profile;
  Clock DeviceClock;
  std::unique_ptr<Engine> Game;
};
