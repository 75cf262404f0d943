/*
 * Adds up a bot run battle by battle and turns the totals into a report, once as text lines and
 * once as fields for a trace event. BattleEnded does the counting, both for the run and for the
 * mode and level played, while small inline adders in the class take in money, time and failed
 * checks. Lines and Event change nothing and read the same totals, so either may be called at any
 * moment and as often as wanted.
 */
#include "bot/CampaignLog.h"

#include <algorithm>
#include <cstdio>

#include "profile/GameModes.h"

namespace {

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string CampaignLog::LevelName(int mode, int level) {
  const std::string_view name = GameModes::Name(mode);
  if (name.empty()) return "mode " + std::to_string(mode) + " level " + std::to_string(level);
  return mode == GameModes::Extreme ? std::string(name)
                                    : std::string(name) + " " + std::to_string(level);
}

void CampaignLog::BattleEnded(int mode, int level, bool victory, int wave, int score,
                              int wonLevels) {
  ++battles_;
  // Extreme battles share one entry whatever level is passed in, and LevelName leaves the number
  // out for that mode.
  if (mode == GameModes::Extreme) level = 1;
  Level& l = levels_[{mode, level}];
  ++l.Battles;
  if (victory) {
    ++victories_;
    ++l.Victories;
    // Both counters already include this battle, so they count from 1 and 0 can stand for not won.
    // If a level is lost in battle 1 and won in battle 3, with another level played between,
    // FirstWin is 3 and TriesToWin is 2.
    if (l.FirstWin == 0) {
      l.FirstWin = battles_;
      l.TriesToWin = l.Battles;
    }
  } else {
    ++gameOvers_;
    ++l.GameOvers;
  }
  if (mode == GameModes::Extreme) {
    // The two records are kept apart and may come from different battles.
    extremeWave_ = std::max(extremeWave_, wave);
    extremeScore_ = std::max(extremeScore_, score);
  }
  // One entry per battle, won or lost: entry i belongs to battle i + 1.
  progress_.push_back(wonLevels);
}

std::vector<std::string> CampaignLog::Lines(double seconds, int64_t frames,
                                            const FrameStats::Figures& real) const {
  std::vector<std::string> out;
  out.push_back("autoplay summary: " + Plural(battles_, "battle", "battles") + ", " +
                Plural(victories_, "victory", "victories") + ", " +
                Plural(gameOvers_, "game over", "game overs"));
  // The map sorts by mode, then level, so the lines do not follow the order of play.
  for (const auto& [key, l] : levels_) {
    std::string line = "  " + LevelName(key.first, key.second) + ": " +
                       Plural(l.Battles, "battle", "battles") + ", " +
                       Plural(l.Victories, "victory", "victories") + ", " +
                       Plural(l.GameOvers, "game over", "game overs");
    if (l.FirstWin > 0)
      line += ", first won in battle " + std::to_string(l.FirstWin) + " (try " +
              std::to_string(l.TriesToWin) + ")";
    out.push_back(line);
  }
  out.push_back("  Extreme: " +
                (extremeOpenedAt_ == 0 ? std::string("not open")
                 : extremeOpenedAt_ < 0
                     ? std::string("open from the start")
                     : "opened after battle " + std::to_string(extremeOpenedAt_)) +
                ", highest wave " + std::to_string(extremeWave_) + ", best score " +
                std::to_string(extremeScore_));
  out.push_back("  currency earned " + std::to_string(currencyEarned_) + ", spent " +
                std::to_string(currencySpent_) + "; gems earned " + std::to_string(gemsEarned_) +
                ", spent " + std::to_string(gemsSpent_));
  char time[256];
  // Frame times are held in seconds and printed in milliseconds, so 0.0167 shows as 16.700. Text
  // that would overrun the buffer is cut off.
  std::snprintf(time, sizeof time,
                "  simulated %.1f s (in battle %.1f s), %lld frames; frame time p50 %.3f ms, "
                "p99 %.3f ms",
                seconds, battleSeconds_, static_cast<long long>(frames), real.FrameP50 * 1e3,
                real.FrameP99 * 1e3);
  out.push_back(time);
  if (failedChecks_ > 0) out.push_back("  FAILED CHECKS: " + std::to_string(failedChecks_));
  return out;
}

Trace::Fields CampaignLog::Event(double seconds, int64_t frames,
                                 const FrameStats::Figures& real) const {
  Trace::Fields levels = Trace::Fields::array();
  for (const auto& [key, l] : levels_)
    levels.push_back({{"mode", key.first},
                      {"level", key.second},
                      {"battles", l.Battles},
                      {"victories", l.Victories},
                      {"gameOvers", l.GameOvers},
                      {"firstWin", l.FirstWin},
                      {"triesToWin", l.TriesToWin}});
  // Times stay in seconds here, the frame percentiles too, unlike in Lines.
  return {{"battles", battles_},
          {"victories", victories_},
          {"gameOvers", gameOvers_},
          {"levels", levels},
          {"extremeOpenedAt", extremeOpenedAt_},
          {"extremeWave", extremeWave_},
          {"extremeScore", extremeScore_},
          {"currencyEarned", currencyEarned_},
          {"currencySpent", currencySpent_},
          {"gemsEarned", gemsEarned_},
          {"gemsSpent", gemsSpent_},
          {"seconds", seconds},
          {"battleSeconds", battleSeconds_},
          {"frames", frames},
          {"frameP50", real.FrameP50},
          {"frameP99", real.FrameP99},
          {"progress", progress_},
          {"failedChecks", failedChecks_}};
}
