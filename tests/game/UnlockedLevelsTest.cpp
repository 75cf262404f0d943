// The won-level record: one reading of a field and one opening rule for the battle, the garage
// and the bot.
#include <gtest/gtest.h>

#include <string>

#include "ProfileStore.h"
#include "bot/BotGarage.h"
#include "profile/GameModes.h"
#include "profile/ProfileKeys.h"
#include "profile/UnlockedLevels.h"

namespace {

// A record whose first field is `first` and whose other 30 are "0".
std::string RecordStartingWith(const std::string& first) {
  std::string rest = ProfileKeys::UnlockedLevels.Default;
  return first + rest.substr(1);
}

TEST(UnlockedLevels, AFieldReadsTheSameForEveryReader) {
  struct Case {
    const char* field;
    int value;
    bool damaged;
  };
  const Case cases[] = {
      {"1", 1, false},  {" 1", 1, true},          {"1 ", 1, true},
      {"+1", 1, false}, {"1x", 0, true},          {"x", 0, true},
      {"", 0, true},    {"99999999999", 0, true}, {"-1", -1, false},
  };
  for (const Case& c : cases) {
    const std::string text = RecordStartingWith(c.field);
    bool damaged = false;
    EXPECT_EQ(UnlockedLevels::Parse(text, &damaged)[0], c.value) << '"' << c.field << '"';
    EXPECT_EQ(damaged, c.damaged) << '"' << c.field << '"';
    // The bot judges its progress by the same reading as the garage and the battle.
    auto profile = ProfileStore::InMemory();
    ProfileKeys::UnlockedLevels.Set(*profile, text);
    EXPECT_EQ(BotGarage::WonLevels(*profile)[0], c.value) << '"' << c.field << '"';
  }
}

TEST(UnlockedLevels, ALevelOpensWhenTheOneBeforeItIsWon) {
  UnlockedLevels::Flags won{};
  EXPECT_TRUE(UnlockedLevels::IsOpen(won, GameModes::Easy, 1));
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Easy, 2));
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Medium, 1));
  won[static_cast<size_t>(UnlockedLevels::Index(GameModes::Easy, 1))] = 1;
  EXPECT_TRUE(UnlockedLevels::IsOpen(won, GameModes::Easy, 2));
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Easy, 3));
  // Easy's level 10 opens Medium's level 1; Hard's level 10 opens the Extreme mode.
  won[static_cast<size_t>(UnlockedLevels::Index(GameModes::Easy, 10))] = 1;
  EXPECT_TRUE(UnlockedLevels::IsOpen(won, GameModes::Medium, 1));
  EXPECT_FALSE(UnlockedLevels::IsExtremeOpen(won));
  won[static_cast<size_t>(UnlockedLevels::Index(GameModes::Hard, 10))] = 1;
  EXPECT_TRUE(UnlockedLevels::IsExtremeOpen(won));
  // Only 1 means won, and no level outside the three modes' ten exists.
  won[static_cast<size_t>(UnlockedLevels::Index(GameModes::Hard, 3))] = 2;
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Hard, 4));
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Easy, 11));
  EXPECT_FALSE(UnlockedLevels::IsOpen(won, GameModes::Extreme, 1));
  EXPECT_EQ(UnlockedLevels::Index(GameModes::Hard, 10), 29);
}

}  // namespace
