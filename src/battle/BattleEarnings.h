#pragma once

#include <span>
#include <string>

/// What one battle gave the player, for the lines shown over the field while its end counts
/// down: coins and gems picked up since the start, the score, and the level the win opened.
class BattleEarnings {
 public:
  /// The balances at the battle's start; what the pick-ups add is counted from them.
  void Start(int currency, int gems);
  /// A win of level `level` of mode `mode`: `before` and `after` are the won-level flags around
  /// the mark. Notes the level (or mode) that the win opened, if any.
  void LevelWon(std::span<const int> before, std::span<const int> after, int mode, int level);
  /// One line an item, the items with nothing to say left out; the score always.
  std::string Lines(int score, int currency, int gems) const;

 private:
  int currencyAtStart_ = 0;
  int gemsAtStart_ = 0;
  std::string opened_;
};
