#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FrameStats.h"
#include "Trace.h"

/// What a bot's run came to: battles by mode and level, the Extreme record, what was earned and
/// spent, and the run's time. Writes the summary as text and as the trace event "summary".
class CampaignLog {
 public:
  struct Level {
    int Battles = 0;
    int Victories = 0;
    int GameOvers = 0;
    /// The battle of the run (from 1) that first won it, and how many tries at it that took;
    /// 0 while not won.
    int FirstWin = 0;
    int TriesToWin = 0;
  };

  /// A battle ended; `wonLevels` counts the won levels of the profile after it.
  void BattleEnded(int mode, int level, bool victory, int wave, int score, int wonLevels);
  /// A balance moved by `delta` (earned when above 0, spent below).
  void Currency(int64_t delta) { (delta > 0 ? currencyEarned_ : currencySpent_) += Abs(delta); }
  void Gems(int64_t delta) { (delta > 0 ? gemsEarned_ : gemsSpent_) += Abs(delta); }
  void BattleTime(double seconds) { battleSeconds_ += seconds; }
  void ExtremeOpened() {
    if (extremeOpenedAt_ == 0) extremeOpenedAt_ = battles_ == 0 ? -1 : battles_;
  }
  void FailedCheck() { ++failedChecks_; }

  int Battles() const { return battles_; }
  int Victories() const { return victories_; }
  int FailedChecks() const { return failedChecks_; }
  double BattleSeconds() const { return battleSeconds_; }
  const std::map<std::pair<int, int>, Level>& Levels() const { return levels_; }
  int64_t CurrencySpent() const { return currencySpent_; }

  /// The summary lines, for the console and the log.
  std::vector<std::string> Lines(double seconds, int64_t frames,
                                 const FrameStats::Figures& real) const;
  Trace::Fields Event(double seconds, int64_t frames, const FrameStats::Figures& real) const;

  static std::string LevelName(int mode, int level);

 private:
  static int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

  int battles_ = 0;
  int victories_ = 0;
  int gameOvers_ = 0;
  std::map<std::pair<int, int>, Level> levels_;
  int extremeWave_ = 0;
  int extremeScore_ = 0;
  int64_t currencyEarned_ = 0;
  int64_t currencySpent_ = 0;
  int64_t gemsEarned_ = 0;
  int64_t gemsSpent_ = 0;
  double battleSeconds_ = 0.0;
  // The battle that saw Extreme open: -1 before any battle, 0 not yet.
  int extremeOpenedAt_ = 0;
  int failedChecks_ = 0;
  std::vector<int> progress_;
};
