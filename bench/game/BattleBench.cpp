// Whole battle frames on the real battle scene, headless: every script's hooks, the body step,
// the trigger step and contact dispatch, end-of-frame destruction; no drawing. 60 frames a second,
// so a frame holds one fixed step (0.02 s) or none: five frames in six hold one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "AssetCatalog.h"
#include "BenchBattle.h"
#include "Clock.h"
#include "Engine.h"
#include "GameScripts.h"
#include "PlatformScripts.h"
#include "ProfileStore.h"
#include "SceneObject.h"
#include "SceneScript.h"
#include "ScriptRegistry.h"
#include "battle/BattleState.h"
#include "enemies/ProjectileEnemy.h"
#include "profile/ProfileKeys.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBattleScene = 2;
// The boss fight's wave of Extreme, and the most bikes the director lets ride at once in it.
constexpr int kWave = 40;
constexpr int kMostBikes = 6 + (kWave - 10) / 2;

double ThreadCpuUs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Some 40 us of dependent arithmetic on registers alone (a xorshift chain), timed.
double ArithmeticProbeUs() {
  const auto begin = std::chrono::steady_clock::now();
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  benchmark::DoNotOptimize(x);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * 1e6;
}

// Counts fixed steps, so that frames holding one can be told from frames without.
class FixedStepProbe : public SceneScript {
 public:
  void OnFixedStep() override { ++Steps; }
  static int64_t Steps;
};
int64_t FixedStepProbe::Steps = 0;

// Per-frame durations in microseconds, split by whether the frame held a fixed step; also the
// frame's time on its own thread's core, which a machine shared with other work leaves alone
// (wall time there counts the time the frame waited for the core).
class FrameTimes {
 public:
  // What the host did around one frame; kept only when the frames are written.
  struct Host {
    double Faults = 0.0;    // page faults the frame's thread took
    double Switches = 0.0;  // times it left the core, waiting or forced out
    // A fixed chain of arithmetic, timed right after the frame. It reads no memory, so it slows
    // only when the core itself does (a busy sibling thread, a lower clock), where a frame also
    // slows when others crowd the caches.
    double ProbeUs = 0.0;
  };

  FrameTimes() {
    const char* folder = std::getenv("ROADGUNNER_BENCH_FRAMES");
    if (folder) folder_ = folder;
  }
  bool WritesFrames() const { return !folder_.empty(); }

  void Add(double us, bool stepped, double cpuUs, const Host& host) {
    all_.push_back(us);
    cpu_.push_back(cpuUs);
    (stepped ? stepped_ : idle_).push_back(us);
    if (WritesFrames()) host_.push_back(host);
  }
  void Report(benchmark::State& state, const std::string& name) const {
    WriteFrames(name);
    Put(state, "", all_);
    Put(state, "cpu_", cpu_);
    Put(state, "step_", stepped_);
    state.counters["nostep_mean_us"] = Mean(idle_);
    state.counters["max_us"] = all_.empty() ? 0.0 : *std::max_element(all_.begin(), all_.end());
  }

 private:
  static double Mean(const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  }
  // Nearest rank: the smallest sample with at least `q` of the samples at or below it.
  static double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
  }
  static void Put(benchmark::State& state, const std::string& prefix,
                  const std::vector<double>& v) {
    state.counters[prefix + "mean_us"] = Mean(v);
    state.counters[prefix + "p50_us"] = Percentile(v, 0.50);
    state.counters[prefix + "p99_us"] = Percentile(v, 0.99);
  }

  // With ROADGUNNER_BENCH_FRAMES naming a folder, a line a frame, in frame order, goes to a file
  // named after the benchmark (scripts/bench-frames.sh): the wall time and the thread's time in
  // microseconds, the faults, the switches and the probe's microseconds.
  void WriteFrames(const std::string& name) const {
    if (!WritesFrames()) return;
    std::ofstream out(std::filesystem::path(folder_) / (name + ".txt"));
    for (size_t i = 0; i < all_.size(); ++i)
      out << all_[i] << ' ' << cpu_[i] << ' ' << host_[i].Faults << ' ' << host_[i].Switches << ' '
          << host_[i].ProbeUs << '\n';
  }

  std::string folder_;
  std::vector<double> all_, cpu_, stepped_, idle_;
  std::vector<Host> host_;
};

// The game's engine on the real assets, an in-memory profile and a fixed clock, as the tests
// build it.
class BattleRig {
 public:
  BattleRig(uint32_t seed, const std::function<void(ProfileStore&)>& profile) {
    RegisterPlatformScripts(Registry);
    RegisterGameScripts(Registry);
    Assets =
        std::make_unique<AssetCatalog>(std::filesystem::path(ROADGUNNER_BUILD_ASSETS), Registry);
    Profile = ProfileStore::InMemory();
    DeviceClock.SetUtcNow(639'000'000'000'000'000);
    Game = std::make_unique<Engine>(*Assets, *Profile, DeviceClock, Engine::Settings{seed, true});
    Game->GetLog().SetEcho(false);
    profile(*Profile);
  }
  BattleRig(const BattleRig&) = delete;
  BattleRig& operator=(const BattleRig&) = delete;

  // After the scene is open: the probe joins the active scene.
  void AddProbe() {
    SceneObject& probe =
        Game->GetWorld().CreateObject("FixedStepProbe", Game->GetScenes().ActiveScene().Id);
    probe.AddComponent<FixedStepProbe>();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Game->Frame(kFrame);
  }

  // One frame, timed on its own.
  void TimedFrame(benchmark::State& state, FrameTimes& times) {
    const int64_t stepsBefore = FixedStepProbe::Steps;
    const bool watch = times.WritesFrames();
    rusage usageBefore{}, usageAfter{};
    if (watch) getrusage(RUSAGE_THREAD, &usageBefore);
    const double cpuBegin = ThreadCpuUs();
    const auto begin = std::chrono::steady_clock::now();
    Game->Frame(kFrame);
    const auto end = std::chrono::steady_clock::now();
    const double cpuEnd = ThreadCpuUs();
    const double seconds = std::chrono::duration<double>(end - begin).count();
    state.SetIterationTime(seconds);
    FrameTimes::Host host;
    if (watch) {
      getrusage(RUSAGE_THREAD, &usageAfter);
      const rusage& a = usageAfter;
      const rusage& b = usageBefore;
      host.Faults = static_cast<double>(a.ru_minflt - b.ru_minflt + a.ru_majflt - b.ru_majflt);
      host.Switches = static_cast<double>(a.ru_nvcsw - b.ru_nvcsw + a.ru_nivcsw - b.ru_nivcsw);
      host.ProbeUs = ArithmeticProbeUs();
    }
    times.Add(seconds * 1e6, FixedStepProbe::Steps != stepsBefore, cpuEnd - cpuBegin, host);
  }

  ScriptRegistry Registry;
  std::unique_ptr<AssetCatalog> Assets;
  std::unique_ptr<ProfileStore> Profile;
  Clock DeviceClock;
  std::unique_ptr<Engine> Game;

  BattleState* Battle() const { return bench_battle::Battle(*Game); }
  void TopUp() const { bench_battle::TopUp(*Game); }
};

// A battle that ended (or paused) would time something else.
bool StillFighting(BattleRig& rig, benchmark::State& state) {
  const BattleState* battle = rig.Battle();
  if (battle && !battle->Dead && rig.Game->GetTime().TimeScale == 1.0f) return true;
  state.SkipWithError("the battle ended or paused while timed");
  return false;
}

// ---------------------------------------------------------------------------------------------
// A crowded field: N live bikes and shots, held steady from frame to frame.
//
// Bikes stay at kMostBikes, as many as the heaviest normal play has, so that what grows with N
// is the shots, as in play. With bikes a fixed share of N, every shot added would
// also meet more bikes: hits, and the effects each hit leaves for a second, would grow as N
// squared and swamp the engine's own cost.
class Crowd {
 public:
  Crowd(BattleRig& rig, int total)
      : rig_(rig),
        bikeTarget_(std::min(kMostBikes, total)),
        playerTarget_((total - bikeTarget_) / 2),
        enemyTarget_(total - bikeTarget_ - playerTarget_),
        playerLayer_(rig.Assets->LayerNumber("PlayerShot")),
        enemyLayer_(rig.Assets->LayerNumber("EnemyShot")),
        rng_(20240601u) {
    bike_ = rig.Assets->LoadTemplate("bike");
    for (int k = 0; k < 6; ++k) {
      playerShots_.push_back(rig.Assets->LoadTemplate("shot_player" + std::to_string(k)));
      enemyShots_.push_back(rig.Assets->LoadTemplate("shot_enemy" + std::to_string(k)));
    }
    if (SceneObject* points = rig.Game->GetWorld().Find("BikeSpawnpoints"))
      for (SceneObject* p : points->Children())
        spawnpoints_.push_back(p->GetTransform().Position());
    if (spawnpoints_.empty()) spawnpoints_.push_back({0.0f, 5.8f, 0.0f});
  }

  // Trims what the car's and the bikes' own fire added beyond each share (oldest first) and frees
  // it, then makes what died or left: shots anywhere on the field, bikes (after the first fill)
  // at the director's spawn points above the road. Returns the number of objects made.
  int Keep() {
    int bikes = 0, player = 0, enemy = 0;
    World& world = rig_.Game->GetWorld();
    // The layer first: it shares the object's first cache line with what the frame's passes
    // read, where the tag is further on, and reading every object's tag between frames would
    // leave the caches as no game frame finds them. No bike is on a shot layer.
    for (SceneObject* o : world.Objects()) {
      if (o->IsDestroyed()) continue;
      if (o->Layer == playerLayer_)
        ++player;
      else if (o->Layer == enemyLayer_)
        ++enemy;
      else if (o->CompareTag("Enemy"))
        ++bikes;
    }
    int dropPlayer = player - playerTarget_, dropEnemy = enemy - enemyTarget_;
    if (dropPlayer > 0 || dropEnemy > 0) {
      for (SceneObject* o : world.Objects()) {
        if (o->IsDestroyed()) continue;
        if (o->Layer == playerLayer_ && dropPlayer > 0) {
          world.Destroy(*o);
          --dropPlayer;
          --player;
        } else if (o->Layer == enemyLayer_ && dropEnemy > 0) {
          world.Destroy(*o);
          --dropEnemy;
          --enemy;
        }
      }
      rig_.Game->FreeDestroyedNow();
    }

    int made = 0;
    std::uniform_real_distribution<float> x(-2.8f, 2.8f), y(-5.1f, 5.1f), turn(-10.0f, 10.0f),
        bikeX(-2.3f, 2.3f);
    std::uniform_int_distribution<size_t> point(0, spawnpoints_.size() - 1);
    for (; bikes < bikeTarget_; ++bikes, ++made) {
      const Vector3 at = filled_ ? spawnpoints_[point(rng_)] : Vector3{bikeX(rng_), y(rng_), 0.0f};
      rig_.Game->Instantiate(bike_, at, 0.0f);
    }
    for (; player < playerTarget_; ++player, ++made) {
      // Half the plain kind, the other five a tenth each.
      const size_t kind = next_ % 10 < 5 ? 0 : next_ % 10 - 4;
      ++next_;
      rig_.Game->Instantiate(playerShots_[kind], {x(rng_), y(rng_), 0.0f}, turn(rng_));
    }
    for (; enemy < enemyTarget_; ++enemy, ++made) {
      const int kind = static_cast<int>(next_++ % 6);
      SceneObject* shot = rig_.Game->Instantiate(enemyShots_[static_cast<size_t>(kind)],
                                                 {x(rng_), y(rng_), 0.0f}, 180.0f + turn(rng_));
      if (!shot) continue;
      // As a bike's gun leaves it.
      shot->GetTransform().LocalScale = {2.0f, 1.25f, 2.0f};
      if (auto* behaviour = shot->GetComponent<ProjectileEnemy>()) behaviour->WeaponType(kind);
    }
    filled_ = true;
    // The director counts the bikes in play; with these it summons none and never ends the wave.
    if (BattleState* battle = rig_.Battle()) battle->BikesInPlay = static_cast<float>(bikes);
    return made;
  }

  int Total() const { return bikeTarget_ + playerTarget_ + enemyTarget_; }

 private:
  BattleRig& rig_;
  int bikeTarget_, playerTarget_, enemyTarget_;
  int playerLayer_, enemyLayer_;
  std::mt19937 rng_;
  size_t next_ = 0;
  bool filled_ = false;
  Template bike_;
  std::vector<Template> playerShots_, enemyShots_;
  std::vector<Vector3> spawnpoints_;
};

// Easy, level 1, every gun mounted, past the wave intro so that the car fires; N bikes and shots
// spread over the field. Between frames (not timed) the crowd is topped up and trimmed back to N
// and the player's health restored; the new objects' OnStarted runs inside the next timed frame,
// as in play.
void BM_BattleFrame(benchmark::State& state) {
  BattleRig rig(1, [](ProfileStore& p) {
    p.SetInt("GameMode", 0);
    p.SetInt("CurentLevel", 1);
    bench_battle::MountAllGuns(p);
    bench_battle::ArmourPlayer(p);
  });
  rig.Game->GetScenes().LoadScene(kBattleScene);
  rig.Frames(1);
  if (!rig.Game->GetWorld().Find("Level")) {
    state.SkipWithError("the battle scene did not open");
    return;
  }
  rig.AddProbe();
  BattleState& battle = *rig.Battle();
  for (int i = 0; i < 600 && battle.Interlude(); ++i) rig.Frames(1);
  if (battle.Interlude()) {
    state.SkipWithError("the wave never started");
    return;
  }

  Crowd crowd(rig, static_cast<int>(state.range(0)));
  // Six seconds to settle: bikes made in place of the first ones have reached the guns' reach,
  // and the car's volleys, the bikes' fire, the effects and pick-ups have come to a balance.
  for (int i = 0; i < 360; ++i) {
    crowd.Keep();
    rig.TopUp();
    rig.Frames(1);
  }

  FrameTimes times;
  double made = 0.0, objects = 0.0;
  for (auto _ : state) {
    made += crowd.Keep();
    rig.TopUp();
    objects += static_cast<double>(rig.Game->GetWorld().ObjectCount());
    rig.TimedFrame(state, times);
    if (!StillFighting(rig, state)) break;
  }
  if (state.error_occurred()) return;
  times.Report(state, "BM_BattleFrame_" + std::to_string(state.range(0)));
  const double frames = static_cast<double>(state.iterations());
  state.counters["remade_per_frame"] = made / frames;
  state.counters["objects"] = objects / frames;
  state.SetLabel(std::to_string(crowd.Total()) + " bikes and shots");
}
// Each case is timed for about as long as 3,000 frames of the largest (some 4 s here), so that
// all meet the host for the same span. Its slow spells (others on the core or its caches) come
// and go within fractions of a second to seconds and are what a p99 catches; a case timed for a
// fifth as long met fewer of them, so its p99 did not compare with the larger case's.
constexpr int kLargestCrowd = 10000;
constexpr int kLargestCrowdFrames = 3000;
[[maybe_unused]] const bool kBattleFramesRegistered = [] {
  for (int crowd : {200, 2000, kLargestCrowd})
    benchmark::RegisterBenchmark("BM_BattleFrame", BM_BattleFrame)
        ->Arg(crowd)
        ->Iterations(int64_t{kLargestCrowdFrames} * kLargestCrowd / crowd)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

// ---------------------------------------------------------------------------------------------
// The boss fight at its heaviest.

// The battle scene with the boss template set on the director, whether or not the file sets it.
std::string BattleSceneWithBoss() {
  std::ifstream in(std::string(ROADGUNNER_BUILD_ASSETS) + "/scenes/battle.json");
  const std::string text(std::istreambuf_iterator<char>(in), {});
  return std::regex_replace(text, std::regex(R"("BossCar"\s*:\s*null)"), R"("BossCar": "boss")");
}

// Extreme, wave 40, all guns mounted: the wave's bikes ride (up to 21 at once, each firing both
// guns twice a second, any kind of enemy shot, splitting ones included) when the boss is called
// in as the director calls it: the car drives to its place, the boss drives up and turns, then
// fires a volley every quarter second. Frames are timed from a second after it is in place.
class BossFight {
 public:
  explicit BossFight(uint32_t seed) : rig_(seed, bench_battle::ArmedForExtreme) {}

  // Empty when the fight is on; else what went wrong.
  std::string Start() {
    rig_.Game->GetScenes().OpenTree(rig_.Assets->ParseScene(BattleSceneWithBoss(), "battle.json"),
                                    kBattleScene, SceneManager::LoadMode::Single);
    Frame();
    if (!rig_.Game->GetWorld().Find("Level") || !rig_.Battle())
      return "the battle scene did not open";
    BattleState& battle = *rig_.Battle();
    bench_battle::StartAtWave(*rig_.Game, kWave);
    rig_.AddProbe();
    if (!RunUntil([&] { return !battle.Interlude(); }, 600)) return "the wave never started";
    if (battle.WaveNumber != kWave) return "the battle is not at wave " + std::to_string(kWave);
    // Up to 30 s for the wave to fill the road; the spawn points open one bike at a time.
    RunUntil([&] { return battle.BikesInPlay >= static_cast<float>(kMostBikes); }, 1800);
    battle.Phase = BattlePhase::PlayerMove;
    if (!RunUntil([&] { return Boss() && !battle.Interlude(); }, 1200))
      return "the boss never took its place";
    Frames(60);
    if (!Boss()) return "the boss died before the timing";
    return {};
  }

  void Frame() {
    rig_.TopUp();
    rig_.Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  template <class F>
  bool RunUntil(F done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) Frame();
    return done();
  }
  SceneObject* Boss() const { return rig_.Game->GetWorld().FindWithTag("Boss"); }

  BattleRig& Rig() { return rig_; }

 private:
  BattleRig rig_;
};

// 4,500 timed frames of fights from seed 1 on, each timed for up to 1,500 frames (25 s): the
// fully armed car may destroy the boss sooner, and then the next seed's fight goes on. The
// player's health is topped up between frames.
constexpr int kBossFights = 3;
constexpr int kBossTimedFrames = 1500;
constexpr int kBossFrames = kBossFights * kBossTimedFrames;

void BM_BattleBossExtremeWave40(benchmark::State& state) {
  std::unique_ptr<BossFight> fight;
  uint32_t seed = 0;
  int left = 0;
  FrameTimes times;
  double objects = 0.0, bikes = 0.0;
  for (auto _ : state) {
    if (left == 0) {
      fight.reset();
      fight = std::make_unique<BossFight>(++seed);
      const std::string error = fight->Start();
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        break;
      }
      left = kBossTimedFrames;
    }
    fight->Rig().TopUp();
    objects += static_cast<double>(fight->Rig().Game->GetWorld().ObjectCount());
    bikes += static_cast<double>(fight->Rig().Battle()->BikesInPlay);
    fight->Rig().TimedFrame(state, times);
    --left;
    if (!StillFighting(fight->Rig(), state)) break;
    if (!fight->Boss()) left = 0;
  }
  if (state.error_occurred()) return;
  times.Report(state, "BM_BattleBossExtremeWave40");
  const double frames = static_cast<double>(state.iterations());
  state.counters["objects"] = objects / frames;
  state.counters["bikes"] = bikes / frames;
  state.counters["fights"] = static_cast<double>(seed);
}
BENCHMARK(BM_BattleBossExtremeWave40)
    ->Iterations(kBossFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
