#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "App.h"
#include "ComponentRef.h"
#include "EngineContext.h"
#include "FrameStats.h"
#include "Input.h"
#include "Log.h"
#include "Random.h"
#include "RoutineRunner.h"
#include "RunObjects.h"
#include "RunRecord.h"
#include "RunRecorder.h"
#include "SaveNotice.h"
#include "SceneManager.h"
#include "Template.h"
#include "Time.h"
#include "Trace.h"
#include "TriggerSystem.h"
#include "TweenRunner.h"
#include "UiEvents.h"
#include "World.h"

class AdsClient;
class AssetCatalog;
class Clock;
class FrontEnd;
class GamesService;
class Graphic;
class ProfileStore;

/// The scene engine: owns the objects and runs the frame loop. One frame, in this order:
///  1. scene change (loads requested earlier, finished background loads, unloads);
///  2. service callbacks: the games service's answers that are due, and its pop-ups; the
///     advertising client's events;
///  3. OnStarted of scripts that have not started (and whose objects are shown);
///  4. UI presses;
///  5. fixed steps for the scaled time accumulated: every OnFixedStep, the body step, then
///     the contacts that began, dispatched to both objects;
///  6. every OnFrame;  7. routines;  8. tweens;  9. audio clocks;  10. drawing;
///  11. end-of-frame destruction (and delayed destructions that are due);
///  12. the profile's flush.
class Engine final : public EngineContext {
 public:
  struct Settings {
    uint32_t Seed = 1;
    /// Background loads finish on the next frame, waiting if need be; for replayable runs.
    bool DeterministicLoads = true;
  };

  Engine(AssetCatalog& assets, ProfileStore& profile, Clock& clock, Settings settings);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  /// Runs one frame of `unscaledDeltaSeconds` of real time.
  void Frame(float unscaledDeltaSeconds);

  Engine& GetEngine() override { return *this; }
  Time& GetTime() override { return time_; }
  const Time& GetTime() const { return time_; }
  /// 0 stops fixed steps and everything that follows scaled time; 1 is normal speed.
  void SetTimeScale(float scale);
  Input& GetInput() override { return input_; }
  Random& GetRandom() override { return random_; }
  Log& GetLog() override { return log_; }
  Trace& GetTrace() override { return trace_; }
  World& GetWorld() override { return world_; }
  SceneManager& GetScenes() override { return scenes_; }
  AssetCatalog& GetAssets() override { return assets_; }
  ProfileStore& GetProfile() override { return profile_; }
  Clock& GetClock() override { return clock_; }
  App& GetApp() override { return app_; }
  TriggerSystem& GetTriggers() { return triggers_; }
  /// Fed by the run loop and the front end; nothing in the game reads it.
  FrameStats& GetFrameStats() { return frameStats_; }
  TweenRunner& GetTweens() { return tweens_; }
  RoutineRunner& GetRoutines() { return routines_; }
  /// The platform's games service; until SetGames, one that keeps its data in memory.
  GamesService& GetGames() override { return *games_; }
  /// Replaces the games service (before the first scene; answers on their way are dropped).
  void SetGames(std::unique_ptr<GamesService> games);
  /// The advertising client; until SetAds, one that never fills.
  AdsClient& GetAds() override { return *ads_; }
  void SetAds(std::unique_ptr<AdsClient> ads);
  RunObjects& GetRunObjects() override { return run_; }

  void SetFrontEnd(FrontEnd* frontEnd) { frontEnd_ = frontEnd; }

  /// The run records of scored battles (see RunRecorder).
  RunRecorder& GetRunRecorder() { return runs_; }
  uint32_t Seed() const { return seed_; }
  /// The engine's clocks, generator, input and sign-in as they stand: where a record's run is
  /// picked up again.
  RunRecord::Start PickUpPoint() const;
  /// Sets them as a record says; false when its generator's state does not read.
  bool PickUp(const RunRecord::Start& start);
  /// The next frame runs as one under a full-screen advertisement (a played record's).
  void CoverNextFrame() { coverNext_ = true; }

  /// A template's objects in the active scene at a position and rotation; OnCreated has run.
  SceneObject* Instantiate(const Template& tmpl, Vector3 position, float rotation) override;
  void StartRoutine(Routine routine, ObjectRef owner) override;
  /// Fades a UI graphic's alpha (see TweenRunner).
  void FadeAlpha(Graphic& graphic, float target, float duration, bool ignoreTimeScale);
  /// Frees objects destroyed so far, now; the scene change uses it.
  void FreeDestroyedNow() override;
  void SoundStarted(AudioSource& source) override;
  /// Flushes what must survive the process: called once when the run ends.
  void Shutdown();

 private:
  /// A frame while a full-screen advertisement covers the game: the game waits behind it.
  void CoveredFrame();
  /// The frame's profile writes to disk: at once after a pause began, else as they fall due.
  void FlushProfile();
  void RunStarts();
  void RunHook(const std::vector<SceneScript*>& scripts, void (SceneScript::*hook)());
  void RunFixedStep();
  void StepBodies(float dt);
  void StepTriggers();

  AssetCatalog& assets_;
  ProfileStore& profile_;
  Clock& clock_;
  Time time_;
  double accumulator_ = 0.0;
  double fixedTime_ = 0.0;
  double gameTime_ = 0.0;
  Input input_;
  Random random_;
  Log log_;
  Trace trace_;
  App app_;
  // Before the world, so that they outlive every script (whose destructors may reach them).
  RunObjects run_;
  std::unique_ptr<GamesService> games_;
  std::unique_ptr<AdsClient> ads_;
  World world_;
  SceneManager scenes_;
  RoutineRunner routines_;
  TweenRunner tweens_;
  UiEvents ui_;
  TriggerSystem triggers_;
  FrameStats frameStats_;
  SaveNotice saveNotice_;
  bool flushNow_ = false;
  FrontEnd* frontEnd_ = nullptr;
  uint32_t seed_ = 1;
  bool coverNext_ = false;
  RunRecorder runs_;

  std::vector<TriggerProxy> proxies_;
  std::vector<ObjectHandle> proxyOwners_;  // each proxy's object
  std::vector<std::pair<ObjectRef, ObjectRef>> contactPairs_;
  std::vector<SceneScript*> contactScripts_;
  // The sources that play, in the order they began; most sources (an effect's) never do.
  std::vector<ComponentRef<AudioSource>> sounding_;
};
