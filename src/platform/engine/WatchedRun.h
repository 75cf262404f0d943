#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Input.h"
#include "RunRecord.h"
#include "WatchPause.h"

class AssetCatalog;
class Engine;
class FrontEnd;
class InputReplay;
class ProfileStore;

/// A run record played over the player's game, as a watch from the leaderboard: an engine of
/// its own with a profile, a games service and a device clock in memory, so that nothing of the
/// record's run reaches the player's. It first finds its way into the record's battle without
/// showing it (the caller keeps the player's screen up meanwhile), then plays the record's
/// frames, with the viewer's own pause (WatchPause), shows the end for a moment and is over.
class WatchedRun {
 public:
  /// Made once the watch's engine exists, before its first scene (the game's start-up hooks).
  using Prepare = std::function<void(Engine&)>;

  /// A downloaded record, read and checked: empty, or why it cannot play (a line for the
  /// screen; `detail` says more, for the log).
  static std::string Read(const std::string& bytes, RunRecord& out, std::string& detail);

  WatchedRun(const RunRecord& record, AssetCatalog& assets, const Prepare& prepare);
  WatchedRun(const WatchedRun&) = delete;
  WatchedRun& operator=(const WatchedRun&) = delete;
  ~WatchedRun();

  /// One frame of the viewer's, `seconds` long; `viewer` is the viewer's own input (the run's
  /// comes from the record). `view` draws the run once it shows. Returns what the viewer's
  /// pause did.
  WatchPause::Action Frame(float seconds, const Input::State& viewer, FrontEnd* view);
  /// The record's battle is on screen (its frames have begun).
  bool Showing() const;
  bool Paused() const;
  /// Played to its end and shown for a moment, left from the pause, or never reached its battle.
  bool Over() const { return over_; }
  /// The score the run reached, once it did.
  std::optional<int64_t> Score() const;
  /// The score came in the record's last frame, as in the recorded run.
  bool ScoredAtEnd() const { return scoredAtEnd_; }
  /// The run's own time (the recorded run's clock).
  double RunSeconds() const;
  const RunRecord& Record() const { return record_; }
  Engine& GetEngine() { return *engine_; }

  /// How long the run's end stays on screen before the watch is over.
  static constexpr double kEndSeconds = 2.5;

 private:
  void RunFrame(float seconds);

  RunRecord record_;
  std::unique_ptr<ProfileStore> profile_;
  Clock clock_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<InputReplay> replay_;
  std::vector<bool> covered_;
  size_t nextCovered_ = 0;
  double endShown_ = 0.0;
  bool scoreSeen_ = false;
  bool scoredAtEnd_ = false;
  bool over_ = false;
};
