/*
 * Works out what a battle brought by comparing two snapshots: balances at the start against those
 * at the end, and won-level flags before a win against those after it. Start must come first,
 * since Lines subtracts the balances it stored.
 */
#include "battle/BattleEarnings.h"

#include "profile/GameModes.h"
#include "profile/UnlockedLevels.h"

void BattleEarnings::Start(int currency, int gems) {
  currencyAtStart_ = currency;
  gemsAtStart_ = gems;
  opened_.clear();
}

void BattleEarnings::LevelWon(std::span<const int> before, std::span<const int> after, int mode,
                              int level) {
  opened_.clear();
  if (UnlockedLevels::Index(mode, level) < 0) return;
  // The last Hard level leads to Extreme as a whole, not to a numbered level, so it has its own
  // test.
  if (mode == GameModes::Hard && level == GameModes::LevelsPerMode) {
    if (!UnlockedLevels::IsExtremeOpen(before) && UnlockedLevels::IsExtremeOpen(after))
      opened_ = std::string(GameModes::Name(GameModes::Extreme)) + " open";
    return;
  }
  const int nextMode = level == GameModes::LevelsPerMode ? mode + 1 : mode;
  const int nextLevel = level == GameModes::LevelsPerMode ? 1 : level + 1;
  // Replaying a won level opens nothing new, so it adds no line. Winning the last level of mode 0
  // checks level 1 of mode 1.
  if (UnlockedLevels::IsOpen(before, nextMode, nextLevel) ||
      !UnlockedLevels::IsOpen(after, nextMode, nextLevel))
    return;
  opened_ = "Level " + std::to_string(nextLevel) + " open";
  if (nextMode != mode) opened_ = std::string(GameModes::Name(nextMode)) + " " + opened_;
}

std::string BattleEarnings::Lines(int score, int currency, int gems) const {
  // A balance can only shrink in a battle through a cloud restore; that is not a loss to show.
  const long long coins = static_cast<long long>(currency) - currencyAtStart_;
  const long long gained = static_cast<long long>(gems) - gemsAtStart_;
  std::string text;
  if (coins > 0) text.append("+").append(std::to_string(coins)).append(" coins\n");
  if (gained > 0)
    text.append("+").append(std::to_string(gained)).append(gained == 1 ? " gem\n" : " gems\n");
  text += "Score " + std::to_string(score);
  if (!opened_.empty()) text += "\n" + opened_;
  return text;
}
