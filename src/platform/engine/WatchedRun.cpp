/*
 * Checks a run record and plays it in an engine of its own, with an in-memory profile and a clock
 * set from the record. Each call to Frame first hurries unseen through the way into the battle,
 * then feeds one recorded frame at a time, and at the end lets the run go on briefly before it is
 * over. The viewer's input reaches only the pause, not the run.
 */
#include "WatchedRun.h"

#include <algorithm>

#include "AdsClient.h"
#include "Engine.h"
#include "FrontEnd.h"
#include "GamesService.h"
#include "InputReplay.h"
#include "ProfileStore.h"
#include "Random.h"
#include "RectLayout.h"
#include "SceneManager.h"
#include "SceneObject.h"

namespace {
// The way into the record's battle runs at this rate, several frames to one of the viewer's,
// and gives up after as many frames as a played record's does.
constexpr float kWayInSeconds = 1.0f / 60.0f;
constexpr int kWayInFramesPerFrame = 30;
constexpr int64_t kWayInFrames = 3600;
constexpr const char* kPauseButton = "Canvas/TopBar/PauseButton";
}  // namespace

std::string WatchedRun::Read(const std::string& bytes, RunRecord& out, std::string& detail) {
  RunRecord record;
  if (auto error = RunRecord::Decode(bytes, record)) {
    detail = *error;
    return "That run is damaged";
  }
  if (record.Version != ROADGUNNER_VERSION) {
    detail = "a run of version " + record.Version + "; this is version " + ROADGUNNER_VERSION;
    return "That run needs version " + record.Version.substr(0, 16);
  }
  if (Random check; !check.LoadState(record.At.Generator)) {
    detail = "the generator's state does not read";
    return "That run is damaged";
  }
  // Assigned only after each check has passed, so a refused record leaves the caller's as it was.
  // An empty return means success.
  out = std::move(record);
  return {};
}

WatchedRun::WatchedRun(const RunRecord& record, AssetCatalog& assets, const Prepare& prepare)
    : record_(record), profile_(ProfileStore::InMemory()) {
  clock_.SetUtcNow(record_.At.ClockTicks);
  engine_ =
      std::make_unique<Engine>(assets, *profile_, clock_, Engine::Settings{record_.Seed, true});
  engine_->GetLog().SetEcho(false);
  engine_->SetGames(std::make_unique<GamesService>(*engine_, GamesService::Settings{}));
  AdsClient::Settings ads;
  // The record brings its own advertisement frames.
  ads.Mode = AdsClient::Fill::Off;
  engine_->SetAds(std::make_unique<AdsClient>(*engine_, ads));
  record_.SetProfile(*profile_);
  // The record must be set before the first scene loads, because the recorder restores the engine
  // when the record's scene opens.
  engine_->GetRunRecorder().Play(record_);
  if (prepare) prepare(*engine_);
  engine_->GetScenes().LoadScene(0);
}

WatchedRun::~WatchedRun() { engine_->SetFrontEnd(nullptr); }

bool WatchedRun::Showing() const { return engine_->GetRunRecorder().PickedUp(); }

bool WatchedRun::Paused() const { return engine_->GetRunRecorder().ViewerPause().Paused(); }

std::optional<int64_t> WatchedRun::Score() const { return engine_->GetRunRecorder().PlayedScore(); }

double WatchedRun::RunSeconds() const { return engine_->GetTime().UnscaledTime; }

WatchPause::Action WatchedRun::Frame(float seconds, const Input::State& viewer, FrontEnd* view) {
  using Action = WatchPause::Action;
  if (over_) return Action::None;
  RunRecorder& runs = engine_->GetRunRecorder();
  if (!runs.PickedUp()) {
    // Unseen: the back key gives up the wait.
    if (viewer.BackHeld) {
      over_ = true;
      return Action::Leave;
    }
    // Up to 30 frames of 1/60 s, half a second of run time, pass in one call; the loop stops at
    // the pick-up so that no frame runs without its recorded input.
    for (int i = 0; i < kWayInFramesPerFrame && !runs.PickedUp(); ++i) RunFrame(kWayInSeconds);
    if (!runs.PickedUp() && engine_->GetTime().FrameCount > kWayInFrames) over_ = true;
    if (!runs.PickedUp()) return Action::None;
    replay_ = std::make_unique<InputReplay>(record_.ReplayLines(covered_), "watched run");
    replay_->StartFrom(record_.At.Pointer);
    // Attached only now, so the way in is not drawn.
    engine_->SetFrontEnd(view);
  }
  std::optional<Rect> pauseButton;
  if (SceneObject* o = engine_->GetScenes().FindByPath(kPauseButton);
      o && o->ActiveInHierarchy() && o->GetComponent<RectLayout>())
    pauseButton = o->GetComponent<RectLayout>()->ScreenRect();
  WatchPause& pause = runs.ViewerPause();
  // Once the recording has ended no button is passed, so a tap can no longer pause, though the
  // keys still can.
  const WatchPause::Action action = pause.Feed(viewer, replay_ ? pauseButton : std::nullopt);
  if (action == Action::Leave) {
    over_ = true;
    return action;
  }
  if (pause.Paused()) {
    // The run waits: the same picture, with the panel over it.
    if (view) view->Present(*engine_);
    return action;
  }
  // Checked before the next frame is fed, so the last recorded frame has already run in an earlier
  // call.
  if (replay_ && replay_->RecordingOver()) {
    replay_.reset();
    runs.PlayedOut();
  }
  if (!replay_) {
    // The end, as the run left it, for a moment.
    RunFrame(seconds);
    endShown_ += static_cast<double>(seconds);
    if (endShown_ >= kEndSeconds) over_ = true;
    return action;
  }
  // The flags go one to a frame, so the index moves only when a recorded frame is played, and the
  // cover is set before that frame runs.
  if (nextCovered_ < covered_.size() && covered_[nextCovered_]) engine_->CoverNextFrame();
  ++nextCovered_;
  const float dt = replay_->NextFrameSeconds(seconds);
  // Recorded input is stamped with the end of its frame, so it is applied up to that time before
  // the frame runs: at 12.0 s with a frame of 0.5 s, up to 12.5.
  const double end = engine_->GetTime().UnscaledTime + static_cast<double>(std::max(0.0f, dt));
  if (auto error = replay_->Apply(*engine_, end)) {
    engine_->GetLog().Error(*error);
    over_ = true;
    return action;
  }
  RunFrame(dt);
  if (!scoreSeen_ && Score()) {
    scoreSeen_ = true;
    // A record closes at its score, so this notes whether the replayed score also came with the
    // recording used up.
    scoredAtEnd_ = replay_->RecordingOver();
  }
  return action;
}

void WatchedRun::RunFrame(float seconds) {
  engine_->Frame(seconds);
  // The clock moves by the time the engine counted, not by the length passed in, so the two stay
  // in step if the engine counts a frame differently.
  clock_.Advance(TimeSpan::FromSeconds(engine_->GetTime().UnscaledDeltaTime));
}
