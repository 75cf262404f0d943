#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "BenchBattle.h"
#include "Clock.h"
#include "Engine.h"
#include "GameScripts.h"
#include "ProfileStore.h"
#include "ScriptRegistry.h"
#include "SdlWindow.h"

namespace fs = std::filesystem;

// One Present (draw and present) at 540x960 with SDL's software renderer in an offscreen window,
// the slowest renderer the game may get: the loading screen, a busy road of 500 sprites, and
// real battle frames.
namespace {

// CPU time of this thread: what drawing costs, whatever else the machine runs meanwhile.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Nearest rank: the smallest sample with at least `q` of the samples at or below it.
double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

class BenchGame {
 public:
  explicit BenchGame(const fs::path& assets,
                     const std::function<void(ProfileStore&)>& profile = {}) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    RegisterGameScripts(registry_);
    assets_ = std::make_unique<AssetCatalog>(assets, registry_);
    profile_ = ProfileStore::InMemory();
    if (profile) profile(*profile_);
    Game = std::make_unique<Engine>(*assets_, *profile_, clock_, Engine::Settings{7, true});
    Game->GetLog().SetEcho(false);
    std::string error;
    Window = SdlWindow::Create(CommandLine{}, *Game, error);
    if (!Window) Error = "no offscreen window: " + error;
  }
  ~BenchGame() {
    Game->SetFrontEnd(nullptr);
    Window.reset();
    Game.reset();
  }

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
  Write(root / "layers.json", R"({"layers": ["Default", "UI"]})");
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

// A still scene: each frame is drawn as if it had changed, which is what these time.
void Present(benchmark::State& state, BenchGame& b) {
  for (auto _ : state) {
    b.Window->Redraw();
    b.Window->Present(*b.Game);
  }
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

// Extreme, wave 20, every gun mounted: the road changes each wave, up to 11 bikes ride and fire,
// the car fires its volleys, hits leave their effects. After 20 s for the wave to fill the road,
// 1,800 frames (30 s) are drawn (the last 5 s of the wait are drawn too, untimed), each timed on
// its own in CPU time of this thread; p50 and p99 are nearest-rank percentiles. The player's health
// is topped up between frames.
static void BM_DrawBattleExtremeWave20(benchmark::State& state) {
  constexpr int kWave = 20;
  BenchGame b(ROADGUNNER_BUILD_ASSETS, bench_battle::ArmedForExtreme);
  if (!b.Window) return state.SkipWithError(b.Error.c_str());
  b.Game->GetScenes().LoadScene(2);
  auto battle = [&] { return bench_battle::Battle(*b.Game); };
  auto frame = [&] {
    bench_battle::TopUp(*b.Game);
    b.Game->Frame(1.0f / 60.0f);
  };
  frame();
  bench_battle::StartAtWave(*b.Game, kWave);
  for (int i = 1; i < 1200; ++i) {
    frame();
    // The last seconds drawn too, so that the sprites met so far are rasterised.
    if (i >= 900) b.Window->Present(*b.Game);
  }
  if (!b.Game->GetWorld().Find("Level") || !battle() || battle()->Dead)
    return state.SkipWithError("the battle did not open or ended");
  if (battle()->WaveNumber != kWave) return state.SkipWithError("the battle left its wave");
  std::vector<double> times;
  double sprites = 0.0, bikes = 0.0;
  for (auto _ : state) {
    frame();
    const double begin = ThreadSeconds();
    b.Window->Present(*b.Game);
    const double seconds = ThreadSeconds() - begin;
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1e3);
    bikes += static_cast<double>(battle()->BikesInPlay);
    sprites += static_cast<double>(b.Game->GetWorld().ObjectCount());
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["p50_ms"] = Percentile(times, 0.50);
  state.counters["p99_ms"] = Percentile(times, 0.99);
  state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
  state.counters["bikes"] = bikes / frames;
  state.counters["objects"] = sprites / frames;
}
BENCHMARK(BM_DrawBattleExtremeWave20)
    ->Iterations(1800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
