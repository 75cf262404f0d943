/*
 * Checks where periods start, and the text forms of times and spans, against fixed UTC instants.
 */
#include <gtest/gtest.h>

#include "Periods.h"

namespace {

TEST(PeriodsTest, WeeksStartOnMondayAndDaysAtMidnightUtc) {
  // Times are milliseconds since 1970. Wednesday noon, 1799236800000, is 216000000 ms or 60 hours
  // after its Monday midnight, and 43200000 ms or 12 hours after its own.
  struct Case {
    int64_t now;
    Span span;
    int64_t start;
  };
  const Case cases[] = {
      {1799236800000, Span::Weekly, 1799020800000},  // Wed 2027-01-06 noon: Mon 01-04
      {1799020800000, Span::Weekly, 1799020800000},  // Monday midnight starts its own week
      {1799020799000, Span::Weekly, 1798416000000},  // Sunday 23:59:59 is the week before
      {1799236800000, Span::Daily, 1799193600000},   // Wed noon: Wed midnight
      {1799280000000, Span::Daily, 1799280000000},  {1799236800000, Span::AllTime, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Periods::StartOf(c.span, c.now), c.start) << c.now << " " << Periods::NameOf(c.span);
  }
}

TEST(PeriodsTest, IsoTextAndSpanNames) {
  // The milliseconds keep three digits, even when they are zero.
  EXPECT_EQ(Periods::Iso(1799236800123), "2027-01-06T12:00:00.123Z");
  EXPECT_EQ(Periods::Iso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Periods::SpanNamed("weekly"), Span::Weekly);
  EXPECT_EQ(Periods::SpanNamed("monthly"), std::nullopt);
}

}  // namespace
