// The energy and membership reward timer, on a device clock the tests move.
#include <gtest/gtest.h>

#include <string>

#include "DateTime.h"
#include "GameScripts.h"
#include "SceneObject.h"
#include "TestEngine.h"

namespace {

// Runs the timer script against a device clock that moves only when a test advances it, and reads
// the outcome from the profile. SavedTime counts 8-hour energy periods and SavedTimeVIP counts
// 24-hour reward days. A test puts a stamp in the past or moves the clock, then steps frames. A
// frame pays at most one period of each kind and moves that stamp on by one period, so a test
// needs at least as many frames as periods owed.
const char* kScene = R"({"objects": [{"name": "Timer", "scripts": [{"class": "Timer"}]}]})";

class TimerTest : public ::testing::Test {
 protected:
  DateTime Now() { return t.DeviceClock.Now(); }
  std::string HoursAgo(double hours) { return (Now() - TimeSpan::FromHours(hours)).ToBinaryText(); }
  // An ASSERT cannot be used in a function that returns a value, so a bad text records a failure
  // and a default date is returned.
  DateTime Stamp(const std::string& key) {
    DateTime d;
    EXPECT_TRUE(DateTime::TryParseBinaryText(t.Profile->GetString(key), d)) << key;
    return d;
  }
  int Int(const char* key) { return t.Profile->GetInt(key); }

  TestEngine t{RegisterGameScripts};
};

}  // namespace

TEST_F(TimerTest, ANewPlayerGetsBothStampsAndNoEnergyAboveThree) {
  t.Profile->SetInt("Energy", 3);
  t.Open(kScene, 0);
  t.Frames(1);
  EXPECT_EQ(t.Find("Timer")->SceneId(), SceneManager::PersistentSceneId);
  EXPECT_EQ(Stamp("SavedTime"), Now());
  EXPECT_EQ(Stamp("SavedTimeVIP"), Now());
  const DateTime start = Now();

  t.DeviceClock.Advance(TimeSpan::FromHours(8));
  // One period is owed, so the two spare frames would expose a second payment.
  t.Frames(3);
  EXPECT_EQ(Int("Energy"), 3) << "no tier: refills stop at 3";
  EXPECT_EQ(Stamp("SavedTime"), start + TimeSpan::FromHours(8))
      << "the period is paid all the same";
  EXPECT_EQ(Stamp("SavedTimeVIP"), start) << "no tier: the membership clock is not looked at";
  ASSERT_EQ(t.Game->GetTrace().Events("timer").size(), 1u);
  EXPECT_EQ(t.Game->GetTrace().Events("timer")[0]["period"], "energy");
}

TEST_F(TimerTest, OwedPeriodsArePaidOneAFrame) {
  // Closed for 20 hours with 1 energy and no tier: two periods in two frames.
  t.Profile->SetInt("Energy", 1);
  // 20 hours owe two periods: 20 - 8 = 12, then 12 - 8 = 4, which is too short for a third. The
  // stamp ends 16 hours on and keeps those 4 hours.
  const DateTime old = Now() - TimeSpan::FromHours(20);
  t.Profile->SetString("SavedTime", old.ToBinaryText());
  t.Profile->SetString("SavedTimeVIP", HoursAgo(0));
  t.Open(kScene, 0);
  t.Frames(1);
  EXPECT_EQ(Int("Energy"), 2);
  t.Frames(1);
  EXPECT_EQ(Int("Energy"), 3);
  t.Frames(5);
  EXPECT_EQ(Int("Energy"), 3);
  EXPECT_EQ(Stamp("SavedTime"), old + TimeSpan::FromHours(16)) << "4 hours behind the clock";
  EXPECT_EQ(t.Game->GetTrace().Events("timer").size(), 2u);

  // A tier held long after the first start: one reward a frame for each whole day since.
  t.Profile->SetString("SavedTimeVIP", HoursAgo(24 * 3 + 5));
  // 3 * 24 + 5 = 77 hours owe three rewards of 6500 currency and 65 gems; the 5 hours left over
  // pay nothing.
  t.Profile->SetInt("VIP2", 1);
  t.Frames(1);
  EXPECT_EQ(Int("Currency"), 6500);
  t.Frames(1);
  EXPECT_EQ(Int("Currency"), 13000);
  t.Frames(4);
  EXPECT_EQ(Int("Currency"), 19500);
  EXPECT_EQ(Int("Gems"), 195);
}

TEST_F(TimerTest, EnergyLimitsAndDailyRewardsByTier) {
  struct Case {
    const char* Name;
    int Vip1, Vip2, Energy;
    double EnergyHoursAgo, VipHoursAgo;
    int WantEnergy, WantCurrency, WantGems;
  };
  // A day of tier 1 brings 1000 currency, 10 gems and 3 energy; a day of tier 2 brings 6500 and
  // 65. The first case fixes the order within a frame: 5 is refilled to 6 and then gains 3, making
  // 9. With the reward first, 8 would already be above the limit and stay 8.
  const Case cases[] = {
      {"tier 1 refills to 6, then the day's reward adds 3", 1, 0, 5, 24, 24, 9, 1000, 10},
      {"tier 1 from 0: three periods", 1, 0, 0, 25, 1, 3, 0, 0},
      {"tier 1 at 6 gets no refill", 1, 0, 6, 8, 0, 6, 0, 0},
      {"tier 2 alone: no refills, a bigger daily reward", 0, 1, 0, 16, 48, 0, 13000, 130},
      {"both tiers: both rewards in one step", 1, 1, 6, 0, 24, 9, 7500, 75},
      {"both tiers refill to 6", 1, 1, 4, 16, 0, 6, 0, 0},
      {"no tier: refills stop at 3", 0, 0, 2, 40, 48, 3, 0, 0},
      {"a clock set back pays nothing", 1, 1, 0, -5, -30, 0, 0, 0},
      {"just short of a period pays nothing", 0, 0, 0, 7.99, 23.99, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case has its own engine, so no stamp or balance carries over.
    TestEngine e{RegisterGameScripts};
    ProfileStore& p = *e.Profile;
    const DateTime now = e.DeviceClock.Now();
    p.SetInt("VIP1", c.Vip1);
    p.SetInt("VIP2", c.Vip2);
    p.SetInt("Energy", c.Energy);
    p.SetString("SavedTime", (now - TimeSpan::FromHours(c.EnergyHoursAgo)).ToBinaryText());
    p.SetString("SavedTimeVIP", (now - TimeSpan::FromHours(c.VipHoursAgo)).ToBinaryText());
    e.Open(kScene, 0);
    // The most any case owes is five periods, from 40 hours, so eight frames settle them all.
    e.Frames(8);
    EXPECT_EQ(p.GetInt("Energy"), c.WantEnergy) << c.Name;
    EXPECT_EQ(p.GetInt("Currency"), c.WantCurrency) << c.Name;
    EXPECT_EQ(p.GetInt("Gems"), c.WantGems) << c.Name;
  }
}

TEST_F(TimerTest, AStampThatDoesNotReadStartsAgainFromNow) {
  // An empty text, as a restore of a record from a device without the key leaves it.
  for (const char* bad : {"", "soon", "12ab", "99999999999999999999999"}) {
    TestEngine e{RegisterGameScripts};
    e.Profile->SetInt("Energy", 0);
    e.Profile->SetString("SavedTime", bad);
    e.Profile->SetString("SavedTimeVIP", bad);
    // Tier 1 raises the refill limit to 6; without it there would be no daily reward in the last
    // part.
    e.Profile->SetInt("VIP1", 1);
    e.Open(kScene, 0);
    e.Frames(3);
    DateTime stamp;
    ASSERT_TRUE(DateTime::TryParseBinaryText(e.Profile->GetString("SavedTime"), stamp)) << bad;
    EXPECT_EQ(stamp, e.DeviceClock.Now()) << bad;
    ASSERT_TRUE(DateTime::TryParseBinaryText(e.Profile->GetString("SavedTimeVIP"), stamp)) << bad;
    int lines = 0;
    for (const auto& l : e.Game->GetLog().Captured())
      if (l.Text.find("CW: Timer:") == 0) ++lines;
    EXPECT_EQ(lines, 2) << bad << ": one line for each stamp, once";
    EXPECT_EQ(e.Profile->GetInt("Energy"), 0) << bad;

    // The clock goes on from there.
    e.DeviceClock.Advance(TimeSpan::FromHours(24));
    // Three periods take three frames, with one to spare. Energy goes 0 + 1 + 3 = 4 in the first,
    // then 5, then 6.
    e.Frames(4);
    EXPECT_EQ(e.Profile->GetInt("Energy"), 3 + 3) << bad << ": three periods and a day's reward";
    EXPECT_EQ(e.Profile->GetInt("Currency"), 1000) << bad;
  }
}

// A stamp read as a number may still lie: one at year 1 would pay a period a frame for two
// thousand years, one years ahead would stop the timer until then.
TEST_F(TimerTest, AStampFarBehindOwesAtMostTheLongestAbsenceAndOneFarAheadStartsAgain) {
  struct Case {
    const char* Name;
    std::string Stamp;
    int MembershipPeriods;  // paid before the timer catches up with the clock
  };
  const std::string yearOne = DateTime::FromUtcTicks(0).ToBinaryText();
  for (const Case& c :
       {Case{"year 1", yearOne, 3 * 365}, Case{"ten years back", HoursAgo(24 * 3650), 3 * 365},
        Case{"two years back", HoursAgo(24 * 730 + 1), 730},
        Case{"ten years ahead", HoursAgo(-24 * 3650), 0}, Case{"a day ahead", HoursAgo(-24), 0}}) {
    TestEngine e{RegisterGameScripts};
    e.Profile->SetInt("VIP2", 1);
    e.Profile->SetString("SavedTime", c.Stamp);
    e.Profile->SetString("SavedTimeVIP", c.Stamp);
    e.Open(kScene, 0);
    e.Frames(5000);
    EXPECT_EQ(e.Profile->GetInt("Gems"), 65 * c.MembershipPeriods) << c.Name;
    DateTime stamp;
    ASSERT_TRUE(DateTime::TryParseBinaryText(e.Profile->GetString("SavedTimeVIP"), stamp));
    const TimeSpan behind = e.DeviceClock.Now() - stamp;
    EXPECT_LT(behind, TimeSpan::FromHours(24)) << c.Name;
    EXPECT_GT(behind, -TimeSpan::FromHours(25)) << c.Name;
  }
  // Ahead by more than the clock can be, it starts again from now and pays a day later.
  TestEngine e{RegisterGameScripts};
  e.Profile->SetInt("VIP2", 1);
  e.Profile->SetString("SavedTimeVIP", HoursAgo(-24 * 3650));
  e.Open(kScene, 0);
  e.Frames(2);
  e.DeviceClock.Advance(TimeSpan::FromHours(24));
  e.Frames(2);
  EXPECT_EQ(e.Profile->GetInt("Gems"), 65);
}
