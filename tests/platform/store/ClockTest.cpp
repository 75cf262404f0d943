/*
 * Checks DateTime, TimeSpan and Clock against answers they did not produce: hand-written tables,
 * day counts worked out in constants, and the C library's UTC calendar. Wall times become local
 * ticks, then UTC ticks, then a signed decimal text, and the tests follow that path in both
 * directions. The process-wide TZ variable decides what local means, so a test that depends on the
 * zone holds a scoped setting before it makes or reads any value. The Clock tests set or advance
 * an instant and read it back through DateTime.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "Clock.h"
#include "DateTime.h"
#include "TimeSpan.h"

namespace {

// POSIX rules need no zone files; named zones are used only where the machine has them.
constexpr const char* kUtc = "UTC0";
// The sign in a POSIX rule counts hours west of Greenwich, so -9 means nine hours ahead of UTC.
constexpr const char* kTokyo = "JST-9";
// Summer time runs from the last Sunday of March (week 5 means last) at the default 02:00 to the
// last Sunday of October at 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Summer time runs from the second Sunday of March to the first Sunday of November, both at the
// default 02:00.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kKolkata = "IST-5:30";

constexpr int64_t kTicksPerSecond = TimeSpan::TicksPerSecond;
// Worked out here rather than taken from the code under test: 1969 whole years of 365 days plus
// the Gregorian leap days among them.
constexpr int64_t kDaysFromYear1To1970 = 1969 * 365 + 1969 / 4 - 1969 / 100 + 1969 / 400;
// timegm counts from 1970 and DateTime from year 1; adding this moves the one onto the other.
// 719,162 days give 621,355,968,000,000,000 ticks.
constexpr int64_t kUnixEpochTicks = kDaysFromYear1To1970 * 86'400 * kTicksPerSecond;
// The low 62 bits carry the ticks in the binary form; the two bits above are flags and must be
// masked off before comparing. DateTime::MaxTicks is below 2^62, so no date loses bits.
constexpr int64_t kTicksMask = (int64_t{1} << 62) - 1;

// Sets TZ for the enclosing scope and puts the earlier state back on exit, also when an ASSERT
// returns early. The environment belongs to the whole process, so tests using this must not run on
// parallel threads.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The text is copied because the pointer from getenv may go stale once setenv replaces the
    // variable.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    // No tzset() here: DateTime must notice the change by itself.
    setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    // An unset TZ and an empty one are different states, so the optional records which of them to
    // restore.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Makes the C library pick up the restored zone at once, for later code that does not look for
    // a change itself.
    tzset();
  }
  // A second copy would restore TZ again at its own end, possibly in the middle of another zone's
  // scope.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// glibc quietly reads a missing named zone as UTC, which would make a case pass or fail for the
// wrong reason.
bool ZoneAvailable(const std::string& zone) {
  // A slash alone does not mark a named zone: the Berlin rule ends in "/3". Its commas tell it
  // apart from a name such as Europe/Berlin.
  const bool named = zone.find('/') != std::string::npos && zone.find(',') == std::string::npos;
  return !named || std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone);
}

// Independent of DateTime: the C library's own UTC calendar.
int64_t UtcTicksByTimegm(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0) {
  tm fields{};
  // struct tm counts years from 1900 and months from 0, so 2026-01 is stored as 126 and 0.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // Seconds before 1970 are negative, and the added epoch brings them back above zero for dates
  // from year 1 on.
  return static_cast<int64_t>(timegm(&fields)) * kTicksPerSecond + kUnixEpochTicks;
}

// A plain wall reading with no zone and no range check, so the tables can also hold impossible
// dates. It has no equality operator; tests compare readings through Show.
struct Wall {
  int Year, Month, Day, Hour, Minute, Second;
};

Wall WallOf(const DateTime& t) {
  return {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
}

std::string Show(const Wall& w) {
  char text[64];
  // Fixed widths give equal readings equal text, and a failed comparison prints the whole date and
  // time instead of one field.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", w.Year, w.Month, w.Day, w.Hour,
                w.Minute, w.Second);
  return text;
}

TEST(DateTimeTest, NewYear2026UtcHasTheKnownTicksAndBinaryForm) {
  ScopedTimeZone zone(kUtc);
  // 1970 to 2025 is 56 years with 14 leap days, 1972 to 2024. That makes 739,616 days up to the
  // start of 2026.
  const int64_t expected = (kDaysFromYear1To1970 + 56 * 365 + 14) * 86'400 * kTicksPerSecond;
  ASSERT_EQ(expected, 639'028'224'000'000'000);
  ASSERT_EQ(UtcTicksByTimegm(2026, 1, 1), expected);

  const DateTime newYear = DateTime::FromLocal(2026, 1, 1);
  EXPECT_EQ(newYear.LocalTicks, expected);
  EXPECT_EQ(newYear.ToUtcTicks(), expected);
  const int64_t binary = newYear.ToBinary();
  // The top bit is set, so the number is negative; the next two checks show the ticks unchanged
  // below it and bit 62 clear.
  EXPECT_LT(binary, 0);
  EXPECT_EQ(binary & kTicksMask, expected);
  EXPECT_EQ(binary & (int64_t{1} << 62), 0);
  // The top bit counts as -2^63: -9223372036854775808 + 639028224000000000 gives this text.
  EXPECT_EQ(newYear.ToBinaryText(), "-8584343812854775808");
}

TEST(DateTimeTest, BinaryFormHoldsUtcTicksOfTheLocalTime) {
  struct Case {
    const char* Zone;
    Wall Local;
    Wall Utc;
  };
  // The rows cover winter and summer offsets, a half-hour offset, and shifts that cross a day,
  // month or year. In New York 20:00 on December 31 is already 01:00 UTC in 2027.
  const Case cases[] = {
      {kTokyo, {2026, 1, 1, 9, 0, 0}, {2026, 1, 1, 0, 0, 0}},
      {kTokyo, {2026, 3, 1, 1, 0, 0}, {2026, 2, 28, 16, 0, 0}},
      {kBerlin, {2026, 1, 15, 8, 30, 0}, {2026, 1, 15, 7, 30, 0}},
      {kBerlin, {2026, 7, 1, 12, 0, 0}, {2026, 7, 1, 10, 0, 0}},
      {kNewYork, {2026, 12, 31, 20, 0, 0}, {2027, 1, 1, 1, 0, 0}},
      {kKolkata, {2024, 2, 29, 5, 29, 59}, {2024, 2, 28, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Zone) + " " + Show(c.Local));
    ScopedTimeZone zone(c.Zone);
    const Wall& l = c.Local;
    const DateTime t = DateTime::FromLocal(l.Year, l.Month, l.Day, l.Hour, l.Minute, l.Second);
    const int64_t utc = UtcTicksByTimegm(c.Utc.Year, c.Utc.Month, c.Utc.Day, c.Utc.Hour,
                                         c.Utc.Minute, c.Utc.Second);
    EXPECT_EQ(t.ToUtcTicks(), utc);
    EXPECT_EQ(t.ToBinary() & kTicksMask, utc);
    EXPECT_LT(t.ToBinary(), 0);
    // The way back is unambiguous here because no row falls in an hour that the clocks repeat.
    EXPECT_EQ(DateTime::FromUtcTicks(utc), t);
  }
}

TEST(DateTimeTest, CalendarFieldsMatchTheCLibrary) {
  ScopedTimeZone zone(kUtc);
  // A step of 7 shares no factor with 4, so the years pass through every place in the leap cycle.
  // It also lands on 1600, a leap century, and on 2300, which is not one.
  for (int year = 1600; year <= 2400; year += 7) {
    for (int month = 1; month <= 12; ++month) {
      // These days exist in every month, so February needs no special case.
      for (int day : {1, 15, 28}) {
        const DateTime t = DateTime::FromLocal(year, month, day, 23, 59, 58);
        ASSERT_EQ(t.LocalTicks, UtcTicksByTimegm(year, month, day, 23, 59, 58))
            << year << "-" << month << "-" << day;
        const Wall w = WallOf(t);
        ASSERT_EQ(Show(w), Show({year, month, day, 23, 59, 58}));
      }
    }
  }
  EXPECT_EQ(DateTime::FromLocal(1, 1, 1).LocalTicks, 0);
  // MaxTicks is the last tick of year 9999, which leaves the whole second 23:59:59 lying 9,999,999
  // ticks below it.
  EXPECT_EQ(DateTime::FromLocal(9999, 12, 31, 23, 59, 59).LocalTicks,
            DateTime::MaxTicks - (kTicksPerSecond - 1));
  EXPECT_EQ(Show(WallOf(DateTime{DateTime::MaxTicks})), "9999-12-31 23:59:59");
  EXPECT_EQ(Show(WallOf(DateTime::FromLocal(2024, 2, 29) + TimeSpan::FromDays(1))),
            "2024-03-01 00:00:00");
  // 2100 divides by 100 but not by 400, so it has no February 29 and the next day is March 1.
  EXPECT_EQ(Show(WallOf(DateTime::FromLocal(2100, 2, 28) + TimeSpan::FromDays(1))),
            "2100-03-01 00:00:00");
}

TEST(DateTimeTest, FromLocalRejectsFieldsOutsideTheCalendar) {
  // Each row breaks one rule and keeps the other fields valid, so a row that fails to throw points
  // at one check. Second 60 is refused too: leap seconds are not represented.
  const Wall bad[] = {{0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2026, 0, 1, 0, 0, 0},
                      {2026, 13, 1, 0, 0, 0}, {2026, 2, 29, 0, 0, 0}, {2100, 2, 29, 0, 0, 0},
                      {2026, 4, 31, 0, 0, 0}, {2026, 1, 0, 0, 0, 0},  {2026, 1, 1, 24, 0, 0},
                      {2026, 1, 1, -1, 0, 0}, {2026, 1, 1, 0, 60, 0}, {2026, 1, 1, 0, 0, 60}};
  for (const Wall& w : bad) {
    EXPECT_THROW(DateTime::FromLocal(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second),
                 std::out_of_range)
        << Show(w);
  }
  // 2000 divides by 400, so its February 29 is valid, unlike the one in 2100 above.
  EXPECT_NO_THROW(DateTime::FromLocal(2000, 2, 29, 23, 59, 59));
}

TEST(DateTimeTest, StampsRoundTripToTheSameLocalTime) {
  const char* zones[] = {kUtc,     kTokyo,          kBerlin,      kNewYork,
                         kKolkata, "Europe/Berlin", "Asia/Tokyo", "Australia/Lord_Howe"};
  // 02:30 on October 25 happens twice in Berlin, and 01:30 on November 1 twice in New York. The
  // first and last dates can have a UTC instant outside the calendar: year 1 at midnight in Tokyo
  // is nine hours before tick 0. All must still come back as the same local time.
  const Wall times[] = {{2026, 12, 23, 7, 49, 8}, {2026, 7, 1, 12, 0, 0},
                        {2026, 10, 25, 2, 30, 0}, {2026, 11, 1, 1, 30, 0},
                        {2024, 2, 29, 0, 0, 0},   {1969, 12, 31, 23, 59, 59},
                        {1900, 6, 1, 12, 0, 0},   {1, 1, 1, 0, 0, 0},
                        {1, 1, 1, 5, 0, 0},       {9999, 12, 31, 23, 59, 59}};
  const int64_t fraction = 1'234'567;  // under a second, in ticks
  for (const char* name : zones) {
    if (!ZoneAvailable(name)) continue;
    ScopedTimeZone zone(name);
    for (const Wall& w : times) {
      SCOPED_TRACE(std::string(name) + " " + Show(w));
      const DateTime written =
          DateTime::FromLocal(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second) +
          TimeSpan{fraction};
      const std::string text = written.ToBinaryText();
      EXPECT_EQ(text.front(), '-');
      DateTime read;
      ASSERT_TRUE(DateTime::TryParseBinaryText(text, read));
      // Comparing ticks covers the fraction and tells repeated hours from shifted ones; Show would
      // miss any loss below a second.
      EXPECT_EQ(read.LocalTicks, written.LocalTicks);
      EXPECT_EQ(Show(WallOf(read)), Show(w));
    }
  }
}

TEST(DateTimeTest, TextWrittenInOneZoneReadsAsTheSameInstantInAnother) {
  struct Case {
    const char* WriteZone;
    Wall Written;
    const char* ReadZone;
    Wall Read;
  };
  // Each row goes through UTC: 00:15 in Kolkata is 18:45 the day before, which is 14:45 in New
  // York in summer.
  const Case cases[] = {
      {kBerlin, {2026, 7, 1, 12, 0, 0}, kTokyo, {2026, 7, 1, 19, 0, 0}},
      {kBerlin, {2026, 1, 15, 8, 30, 0}, kTokyo, {2026, 1, 15, 16, 30, 0}},
      {kTokyo, {2026, 3, 1, 1, 0, 0}, kUtc, {2026, 2, 28, 16, 0, 0}},
      {kNewYork, {2026, 12, 31, 20, 0, 0}, kBerlin, {2027, 1, 1, 2, 0, 0}},
      {kKolkata, {2026, 6, 1, 0, 15, 0}, kNewYork, {2026, 5, 31, 14, 45, 0}},
      {"Europe/Berlin", {2026, 7, 1, 12, 0, 0}, "Asia/Tokyo", {2026, 7, 1, 19, 0, 0}},
      {"Asia/Tokyo", {2026, 12, 23, 7, 49, 8}, "Europe/Berlin", {2026, 12, 22, 23, 49, 8}},
  };
  for (const Case& c : cases) {
    if (!ZoneAvailable(c.WriteZone) || !ZoneAvailable(c.ReadZone)) continue;
    SCOPED_TRACE(std::string(c.WriteZone) + " -> " + c.ReadZone + " " + Show(c.Written));
    std::string text;
    int64_t utc = 0;
    {
      // The writing zone ends with this block, so only the text and the expected UTC ticks reach
      // the reading side.
      ScopedTimeZone zone(c.WriteZone);
      const Wall& w = c.Written;
      const DateTime written =
          DateTime::FromLocal(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second);
      text = written.ToBinaryText();
      utc = written.ToUtcTicks();
    }
    ScopedTimeZone zone(c.ReadZone);
    DateTime read;
    ASSERT_TRUE(DateTime::TryParseBinaryText(text, read));
    EXPECT_EQ(Show(WallOf(read)), Show(c.Read));
    EXPECT_EQ(read.ToUtcTicks(), utc);
  }
}

TEST(DateTimeTest, DifferencesAreWallClockTime) {
  ScopedTimeZone zone(kBerlin);
  // Clocks jump from 02:00 to 03:00 that night: three hours on the wall, two elapsed.
  DateTime before;
  DateTime after;
  // Both values pass through their text first, so the differences are checked on times that were
  // read back, not just built.
  ASSERT_TRUE(
      DateTime::TryParseBinaryText(DateTime::FromLocal(2026, 3, 29, 1).ToBinaryText(), before));
  ASSERT_TRUE(
      DateTime::TryParseBinaryText(DateTime::FromLocal(2026, 3, 29, 4).ToBinaryText(), after));
  EXPECT_EQ(after - before, TimeSpan::FromHours(3));
  // 01:00 is UTC midnight at an offset of one hour, and 04:00 is 02:00 UTC at an offset of two.
  EXPECT_EQ(after.ToUtcTicks() - before.ToUtcTicks(), TimeSpan::FromHours(2).Ticks);
  EXPECT_EQ(before + TimeSpan::FromHours(3), after);
  EXPECT_EQ(after - TimeSpan::FromHours(3), before);
  EXPECT_LT(before, after);
}

TEST(DateTimeTest, ArithmeticSaturatesAtTheCalendarEnds) {
  const DateTime start = DateTime::FromLocal(2026, 1, 1);
  EXPECT_EQ((start + TimeSpan{INT64_MAX}).LocalTicks, DateTime::MaxTicks);
  EXPECT_EQ((start - TimeSpan{INT64_MAX}).LocalTicks, 0);
  // INT64_MIN has no positive counterpart, so subtracting it cannot be done by negating and
  // adding; the result must still stop at the upper end.
  EXPECT_EQ((start - TimeSpan{INT64_MIN}).LocalTicks, DateTime::MaxTicks);
  EXPECT_EQ((start + TimeSpan{INT64_MIN}).LocalTicks, 0);
}

TEST(DateTimeTest, ToStringIsMonthDayYearAnd24HourTime) {
  struct Case {
    Wall Time;
    const char* Text;
  };
  const Case cases[] = {{{2026, 12, 23, 7, 49, 8}, "12/23/2026 07:49:08"},
                        {{1, 1, 1, 0, 0, 0}, "01/01/0001 00:00:00"},
                        {{9999, 12, 31, 23, 59, 59}, "12/31/9999 23:59:59"},
                        {{2024, 2, 29, 13, 5, 0}, "02/29/2024 13:05:00"}};
  for (const Case& c : cases) {
    const Wall& w = c.Time;
    EXPECT_EQ(DateTime::FromLocal(w.Year, w.Month, w.Day, w.Hour, w.Minute, w.Second).ToString(),
              c.Text);
  }
}

TEST(DateTimeTest, TryParseAcceptsOnlyAWholeDecimalInt64) {
  // A recognisable start value shows that a failed parse leaves the output untouched.
  const DateTime sentinel{123'456'789};
  const char* junk[] = {"",
                        "12a",
                        "a12",
                        " -1",
                        "-1 ",
                        "+-1",
                        "-",
                        "+",
                        "1.5",
                        "0x10",
                        "1e5",
                        "--1",
                        "1,000",
                        "9223372036854775808",
                        "-9223372036854775809",
                        "99999999999999999999999"};
  for (const char* text : junk) {
    DateTime out = sentinel;
    EXPECT_FALSE(DateTime::TryParseBinaryText(text, out)) << '"' << text << '"';
    EXPECT_EQ(out, sentinel) << '"' << text << '"';
  }
  ScopedTimeZone zone(kUtc);
  // Any int64 parses, even one whose bits hold no valid date, but the result must stay between 0
  // and MaxTicks.
  for (const char* text :
       {"-8584343812854775808", "-9223372036854775808", "9223372036854775807", "0"}) {
    DateTime out = sentinel;
    EXPECT_TRUE(DateTime::TryParseBinaryText(text, out)) << text;
    EXPECT_GE(out.LocalTicks, 0);
    EXPECT_LE(out.LocalTicks, DateTime::MaxTicks);
  }
  DateTime embeddedNul = sentinel;
  // The length of 4 keeps the NUL and the 3 after it; a parser that stopped at the NUL would
  // accept 12. The literal is split because "\03" would be read as a single character.
  EXPECT_FALSE(DateTime::TryParseBinaryText(std::string("12\0"
                                                        "3",
                                                        4),
                                            embeddedNul));
}

TEST(DateTimeTest, TimeSpanComponentsCarryTheSign) {
  const TimeSpan span = TimeSpan::FromDays(1) + TimeSpan::FromHours(2) + TimeSpan::FromMinutes(3) +
                        TimeSpan::FromSeconds(4.5);
  struct Case {
    TimeSpan Span;
    int Days, Hours, Minutes, Seconds;
  };
  // Every part takes the sign of the whole and drops its fraction toward zero: 4.5 seconds shows
  // as 4, and negated as -4.
  const Case cases[] = {{span, 1, 2, 3, 4}, {-span, -1, -2, -3, -4}, {TimeSpan{}, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.Span.Days(), c.Days);
    EXPECT_EQ(c.Span.Hours(), c.Hours);
    EXPECT_EQ(c.Span.Minutes(), c.Minutes);
    EXPECT_EQ(c.Span.Seconds(), c.Seconds);
  }
  EXPECT_DOUBLE_EQ(span.TotalHours(), 26.0 + 3.0 / 60 + 4.5 / 3600);
  EXPECT_DOUBLE_EQ((-span).TotalDays(), -span.TotalHours() / 24);
  EXPECT_DOUBLE_EQ(TimeSpan::FromMinutes(1.5).TotalSeconds(), 90.0);
}

TEST(DateTimeTest, TimeSpanFromDoubleRoundsToTheNearestTick) {
  // 0.071 * 1e7 is 709999.9999999999 in doubles.
  EXPECT_EQ(TimeSpan::FromSeconds(0.071).Ticks, 710'000);
  EXPECT_EQ(TimeSpan::FromSeconds(-0.071).Ticks, -710'000);
  EXPECT_EQ(TimeSpan::FromSeconds(0.3).Ticks, 3'000'000);
  EXPECT_EQ(TimeSpan::FromHours(0.1).Ticks, 3'600'000'000);
  // Converting a double that int64 cannot hold is undefined in C++, so huge values must stop at
  // the ends and NaN must become 0.
  EXPECT_EQ(TimeSpan::FromDays(1e300).Ticks, INT64_MAX);
  EXPECT_EQ(TimeSpan::FromDays(-1e300).Ticks, INT64_MIN);
  EXPECT_EQ(TimeSpan::FromSeconds(std::nan("")).Ticks, 0);
  EXPECT_LT(TimeSpan::FromMinutes(59), TimeSpan::FromHours(1));
  EXPECT_EQ(TimeSpan::FromMinutes(90) - TimeSpan::FromHours(1), TimeSpan::FromMinutes(30));
}

int64_t SystemUtcTicks() {
  // The system clock's own unit differs between platforms, so the count is brought to microseconds
  // first; each is 10 ticks.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
                 .count() *
             10 +
         kUnixEpochTicks;
}

TEST(ClockTest, FixedClockShowsTheSetInstantInLocalTimeAndAdvances) {
  ScopedTimeZone zone(kTokyo);
  Clock clock;
  EXPECT_FALSE(clock.IsFixed());
  const int64_t noonUtc = UtcTicksByTimegm(2026, 12, 23, 12, 0, 0);
  clock.SetUtcNow(noonUtc);
  EXPECT_TRUE(clock.IsFixed());
  EXPECT_EQ(Show(WallOf(clock.Now())), "2026-12-23 21:00:00");
  EXPECT_EQ(clock.Now(), clock.Now());

  clock.Advance(TimeSpan::FromHours(3) + TimeSpan::FromMinutes(30));
  EXPECT_EQ(Show(WallOf(clock.Now())), "2026-12-24 00:30:00");
  clock.Advance(-TimeSpan::FromDays(2));
  EXPECT_EQ(Show(WallOf(clock.Now())), "2026-12-22 00:30:00");
  // Both moves add up on the UTC instant: 3.5 hours forward and two days back from noon.
  EXPECT_EQ(clock.Now().ToUtcTicks(),
            noonUtc + (TimeSpan::FromHours(3.5) - TimeSpan::FromDays(2)).Ticks);
}

// A replayed frame of 8.6e11 s or a recorded clock near the end of int64 may not wrap the clock.
TEST(ClockTest, AdvancingStopsAtTheEndsOfTheDatesAStampHolds) {
  struct Case {
    int64_t Start;
    TimeSpan By;
    int64_t End;
  };
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // 8.6e11 seconds is 8.6e18 ticks, which fits int64 by itself but overflows once added to the
  // start. Two rows start beyond MaxTicks already, and the last stays in range and must be exact.
  for (const Case& c :
       {Case{639'000'000'000'000'000, TimeSpan::FromSeconds(8.6e11), DateTime::MaxTicks},
        Case{kMax - 5, TimeSpan::FromSeconds(1), DateTime::MaxTicks},
        Case{kMax, TimeSpan{kMax}, DateTime::MaxTicks},
        Case{10, TimeSpan{std::numeric_limits<int64_t>::min()}, 0},
        Case{10, -TimeSpan::FromDays(1), 0},
        Case{DateTime::MaxTicks, TimeSpan{-1}, DateTime::MaxTicks - 1}}) {
    Clock clock;
    clock.SetUtcNow(c.Start);
    clock.Advance(c.By);
    EXPECT_EQ(clock.Now().ToUtcTicks(), c.End) << c.Start << " + " << c.By.Ticks;
  }
}

TEST(ClockTest, LiveClockFollowsTheSystemAndAdvancingFreezesIt) {
  ScopedTimeZone zone(kBerlin);
  // The two clock readings happen at different moments, so they are compared within a margin that
  // a slow machine should not exceed.
  const TimeSpan slack = TimeSpan::FromSeconds(5);
  Clock clock;
  EXPECT_LE(std::llabs(clock.Now().ToUtcTicks() - SystemUtcTicks()), slack.Ticks);

  // Advancing a live clock takes the present time plus the span and holds it there, with no
  // SetUtcNow call before it.
  clock.Advance(TimeSpan::FromDays(1));
  EXPECT_TRUE(clock.IsFixed());
  const DateTime frozen = clock.Now();
  EXPECT_LE(std::llabs(frozen.ToUtcTicks() - (SystemUtcTicks() + TimeSpan::FromDays(1).Ticks)),
            slack.Ticks);
  // Long enough for a clock that was still running to show different ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(clock.Now(), frozen);
}

}  // namespace
