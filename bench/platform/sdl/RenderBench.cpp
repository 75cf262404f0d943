#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AssetCatalog.h"
#include "Clock.h"
#include "Engine.h"
#include "GameScripts.h"
#include "ProfileStore.h"
#include "ScriptRegistry.h"
#include "SdlWindow.h"

namespace fs = std::filesystem;

// One Present (draw and present) at 540x960 with SDL's software renderer in an offscreen window,
// the slowest renderer the game may get: the loading screen, and a busy road of 500 sprites.
namespace {

class BenchGame {
 public:
  explicit BenchGame(const fs::path& assets) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    RegisterGameScripts(registry_);
    assets_ = std::make_unique<AssetCatalog>(assets, registry_);
    profile_ = ProfileStore::InMemory();
    Game = std::make_unique<Engine>(*assets_, *profile_, clock_, Engine::Settings{7, true});
    Game->GetLog().SetEcho(false);
    std::string error;
    Window = SdlWindow::Create(CommandLine{}, *Game, error);
    if (!Window) Error = "no offscreen window: " + error;
  }
  ~BenchGame() { Game->SetFrontEnd(nullptr); }

  std::unique_ptr<Engine> Game;
  std::unique_ptr<SdlWindow> Window;
  std::string Error;

 private:
  ScriptRegistry registry_;
  std::unique_ptr<AssetCatalog> assets_;
  std::unique_ptr<ProfileStore> profile_;
  Clock clock_;
};

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A folder with a car, a road and the scene list, so that the sprites are real SVG textures.
fs::path SpriteAssets() {
  fs::path root = fs::temp_directory_path() / ("roadgunner-bench-" + std::to_string(getpid()));
  Write(root / "scenes" / "build.json", R"({"scenes": ["bench.json"]})");
  Write(root / "sprites" / "car.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="128" viewBox="0 0 64 128">)"
        R"(<rect x="6" y="4" width="52" height="120" rx="14" fill="#d94a3a"/>)"
        R"(<rect x="12" y="22" width="40" height="26" rx="6" fill="#1b2433"/></svg>)");
  Write(root / "sprites" / "road.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
        R"(<rect width="256" height="256" fill="#3a3f47"/>)"
        R"(<rect x="122" width="12" height="110" fill="#f2c14e"/></svg>)");
  Write(root / "materials" / "road.json", R"({"texture": "road", "tiling": [1, 3]})");
  return root;
}

void Present(benchmark::State& state, BenchGame& b) {
  for (auto _ : state) b.Window->Present(*b.Game);
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

static void BM_PresentLoadingScreen(benchmark::State& state) {
  BenchGame b(ROADGUNNER_BUILD_ASSETS);
  if (!b.Window) return state.SkipWithError(b.Error.c_str());
  b.Game->GetScenes().LoadScene(3);
  b.Game->Frame(1.0f / 60.0f);
  Present(state, b);
}
BENCHMARK(BM_PresentLoadingScreen)->Unit(benchmark::kMillisecond);

// Arguments: the number of sprites, and 1 to turn each at random (0: all upright). SDL's software
// renderer turns a sprite by making a turned copy, so the two differ a lot.
static void BM_PresentSprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool turned = state.range(1) != 0;
  fs::path root = SpriteAssets();
  {
    BenchGame b(root);
    if (!b.Window) return state.SkipWithError(b.Error.c_str());
    Random& random = b.Game->GetRandom();
    std::string scene = R"({"objects": [{"name": "Road", "position": [0, 0, 1],
      "components": {"SpriteRenderer": {"material": "road", "size": [4, 10.4]}}})";
    for (int i = 0; i < count; ++i) {
      scene += ",{\"name\": \"Car" + std::to_string(i) + "\", \"position\": [" +
               std::to_string(random.Range(-2.8f, 2.8f)) + ", " +
               std::to_string(random.Range(-5.0f, 5.0f)) + ", " +
               std::to_string(random.Range(-1, 2)) +
               "], \"rotation\": " + std::to_string(turned ? random.Range(0.0f, 360.0f) : 0.0f) +
               ", \"components\": {\"SpriteRenderer\": {\"sprite\": \"car\", \"size\": [0.5, 1.0], "
               "\"order\": " +
               std::to_string(random.Range(0, 3)) + "}}}";
    }
    scene += "]}";
    auto tree = b.Game->GetAssets().ParseScene(scene, "bench.json");
    b.Game->GetScenes().OpenTree(tree, 1, SceneManager::LoadMode::Single);
    Present(state, b);
  }
  fs::remove_all(root);
}
BENCHMARK(BM_PresentSprites)
    ->ArgNames({"sprites", "turned"})
    ->Args({500, 1})
    ->Args({500, 0})
    ->Unit(benchmark::kMillisecond);
