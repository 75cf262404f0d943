// The bot's reading of the garage from the profile, which a hand may have edited to any value.
#include <gtest/gtest.h>

#include <cstdint>

#include "ProfileStore.h"
#include "bot/BotGarage.h"
#include "profile/ProfileKeys.h"
#include "profile/ProfileLimits.h"

TEST(BotGarageTest, TheRoomForStatPointsHoldsForAnyValueAProfileHolds) {
  struct Case {
    const char* Name;
    int32_t Stats, ToSpend;
    int Room;
  };
  constexpr int kFull = 4 * ProfileLimits::kStatMax;
  const Case cases[] = {
      {"a fresh car", 0, 0, kFull},
      {"points waiting", 0, 7, kFull - 7},
      {"every stat at the top", ProfileLimits::kStatMax, 0, 0},
      // Past the top by hand: no room, and no overflow on the way.
      {"every stat at the largest int", INT32_MAX, INT32_MAX, INT32_MIN},
      {"every stat at the smallest int", INT32_MIN, INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto profile = ProfileStore::InMemory();
    for (const IntKey& stat :
         {ProfileKeys::Speed, ProfileKeys::Armor, ProfileKeys::Power, ProfileKeys::Health})
      stat.Set(*profile, c.Stats);
    ProfileKeys::StatsToSpend.Set(*profile, c.ToSpend);
    EXPECT_EQ(BotGarage::StatRoom(*profile), c.Room);
  }
}
