// The frame loop's own cost, and loading the loading screen's scene from disk.
#include <benchmark/benchmark.h>

#include <memory>

#include "AssetCatalog.h"
#include "Clock.h"
#include "Engine.h"
#include "GameScripts.h"
#include "ProfileStore.h"
#include "ScriptClass.h"
#include "ScriptRegistry.h"

namespace {

// Times the engine with game work kept out or fixed. One case runs whole frames over many objects
// whose script hooks are empty, so the time is the loop's and the dispatch's; the other two split
// the loading scene into reading it and opening it. Each builds its own Rig, so no engine state
// passes between cases.
class Idle : public SceneScript {
 public:
  static void Describe(ScriptClassBuilder<Idle>&) {}
  void OnFrame() override {}
  void OnFixedStep() override {}
};

struct Rig {
  explicit Rig(bool realAssets) {
    RegisterGameScripts(Registry);
    // Registered before any scene is parsed, since the generated scene names this class.
    Registry.Register<Idle>("Idle");
    Assets = realAssets ? std::make_unique<AssetCatalog>(ROADGUNNER_BUILD_ASSETS, Registry)
                        : std::make_unique<AssetCatalog>(Registry);
    Profile = ProfileStore::InMemory();
    Game = std::make_unique<Engine>(*Assets, *Profile, DeviceClock, Engine::Settings{1, true});
    Game->GetLog().SetEcho(false);
  }
  ScriptRegistry Registry;
  std::unique_ptr<AssetCatalog> Assets;
  std::unique_ptr<ProfileStore> Profile;
  Clock DeviceClock;
  // Declared last, so the engine is destroyed before the clock, profile and catalog it was built
  // on.
  std::unique_ptr<Engine> Game;
};

void BM_FrameWithIdleScripts(benchmark::State& state) {
  Rig rig(false);
  std::string text = R"({"objects": [)";
  // The comma precedes every object but the first: two scripts give O0, a comma, then O1.
  for (int i = 0; i < state.range(0); ++i)
    text += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) +
            R"(", "scripts": [{"class": "Idle"}]})";
  text += "]}";
  rig.Game->GetScenes().OpenTree(rig.Assets->ParseScene(text, "idle.json"), 1,
                                 SceneManager::LoadMode::Single);
  // The first frame after opening runs untimed, keeping its one-off work out of the figures.
  rig.Game->Frame(1.0f / 60.0f);
  for (auto _ : state) rig.Game->Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(state.range(0)) + " scripts");
}
BENCHMARK(BM_FrameWithIdleScripts)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ParseLoadingSceneFromDisk(benchmark::State& state) {
  Rig rig(true);
  for (auto _ : state) benchmark::DoNotOptimize(rig.Assets->LoadScene("loading.json"));
}
BENCHMARK(BM_ParseLoadingSceneFromDisk)->Unit(benchmark::kMicrosecond);

void BM_OpenLoadingScene(benchmark::State& state) {
  Rig rig(true);
  // Loaded once outside the loop, so only opening the tree and the frame after it are timed.
  auto tree = rig.Assets->LoadScene("loading.json");
  for (auto _ : state) {
    rig.Game->GetScenes().OpenTree(tree, 3, SceneManager::LoadMode::Single);
    rig.Game->Frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_OpenLoadingScene)->Unit(benchmark::kMicrosecond);

}  // namespace
