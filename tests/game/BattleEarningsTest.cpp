// The lines that tell the player what a battle gave: coins and gems picked up, the score, and
// what the win opened.
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleEarnings.h"
#include "profile/UnlockedLevels.h"

namespace {
UnlockedLevels::Flags Won(std::initializer_list<int> indices) {
  UnlockedLevels::Flags f{};
  for (int i : indices) f[static_cast<size_t>(i)] = 1;
  return f;
}
}  // namespace

TEST(BattleEarningsTest, TheWinNamesWhatItOpenedOnlyWhenItWasShut) {
  struct Case {
    int Mode;
    int Level;
    UnlockedLevels::Flags Before;
    const char* Opened;  // the last line, or nullptr for none
  };
  const Case cases[] = {
      {0, 1, Won({}), "Level 2 open"},
      {1, 3, Won({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), "Level 4 open"},
      {0, 3, Won({0, 1, 2}), nullptr},  // a level won before: its next one was open already
      {0, 10, Won({0, 1, 2, 3, 4, 5, 6, 7, 8}), "Medium Level 1 open"},
      {2, 10, Won({28}), "Extreme open"},
      {2, 10, Won({28, 29}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " level " << c.Level);
    BattleEarnings e;
    e.Start(100, 5);
    UnlockedLevels::Flags after = c.Before;
    after[static_cast<size_t>(UnlockedLevels::Index(c.Mode, c.Level))] = 1;
    e.LevelWon(c.Before, after, c.Mode, c.Level);
    const std::string lines = e.Lines(7, 100, 5);
    EXPECT_EQ(lines, c.Opened ? std::string("Score 7\n") + c.Opened : "Score 7");
  }
}

TEST(BattleEarningsTest, CountsWhatThePickUpsAddedSinceTheStart) {
  struct Case {
    int Currency;
    int Gems;
    const char* Lines;
  };
  for (Case c : {Case{160, 5, "+60 coins\nScore 12"}, Case{100, 6, "+1 gem\nScore 12"},
                 Case{220, 8, "+120 coins\n+3 gems\nScore 12"},
                 Case{40, 0, "Score 12"}}) {  // less than at the start: a restore, not a loss
    BattleEarnings e;
    e.Start(100, 5);
    EXPECT_EQ(e.Lines(12, c.Currency, c.Gems), c.Lines);
  }
  BattleEarnings e;
  e.Start(2147483600, 0);
  EXPECT_EQ(e.Lines(0, 2147483647, 0), "+47 coins\nScore 0") << "no overflow near the top";
  e.Start(100, 5);
  UnlockedLevels::Flags none{};
  UnlockedLevels::Flags first = Won({0});
  e.LevelWon(none, first, 0, 1);
  e.Start(100, 5);
  EXPECT_EQ(e.Lines(0, 100, 5), "Score 0") << "a new battle starts with nothing opened";
}
