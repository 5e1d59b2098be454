// The window of a dated activity: occurrences of the configured dates moved by whole cycles, open
// after their start (or notice) and before their end, at most 10,000 of them.
#include <gtest/gtest.h>

#include "engine/DateTime.h"
#include "events/ActivityUtils.h"

namespace kastel::test {
namespace {

using engine::DateTimeOffset;
using engine::TimeSpan;
using Torvel::Activity::ActivityUtils;

// The check is non-fatal because a function that returns a value cannot use ASSERT. A mistyped
// literal is therefore reported with its text, and the test goes on with whatever d then holds.
DateTimeOffset D(const char* text) {
  DateTimeOffset d;
  EXPECT_TRUE(ActivityUtils::TryParseDate(text, d)) << text;
  return d;
}

// Both bounds are exclusive, so an instant shared by two adjoining windows belongs to neither.
// With cycle 3 the first window ends on 3/13 and the second starts there: that instant finds
// nothing, one tick later finds 3/13 to 3/16. For the third occurrence, 14 days move 3/10 to 3/24
// and 3/13 to 3/27, which encloses 3/25 6:00.
TEST(ActivityWindowTest, WithoutNoticeTheWindowOpensAfterItsStart) {
  const DateTimeOffset start = D("3/10/2024 12:00:00 AM +00:00"), end = D("3/13/2024 12:00:00 AM +00:00");
  const DateTimeOffset min = DateTimeOffset::MinValue();
  struct Case {
    const char* what;
    DateTimeOffset now, start, end;
    int cycle;
    bool found;
    DateTimeOffset wantStart, wantEnd;
  } cases[] = {
      {"exactly at the start: not begun", start, start, end, 7, false, min, min},
      {"one tick after the start", start.Add(TimeSpan(1)), start, end, 7, true, start, end},
      {"one tick before the end", end.Add(TimeSpan(-1)), start, end, 7, true, start, end},
      {"exactly at the end: over", end, start, end, 7, false, min, min},
      {"in the gap", D("3/15/2024 12:00:00 AM +00:00"), start, end, 7, false, min, min},
      {"the third occurrence", D("3/25/2024 6:00:00 AM +00:00"), start, end, 7, true, start.AddDays(14),
       end.AddDays(14)},
      {"cycle 0: the single window is over", D("3/18/2024 12:00:00 AM +00:00"), start, end, 0, false, min, min},
      {"negative cycle: only the first window", D("3/11/2024 12:00:00 AM +00:00"), start, end, -3, true, start, end},
      {"start not before end", D("3/11/2024 12:00:00 AM +00:00"), end, start, 7, false, min, min},
      {"start equal to end", start, start, start, 7, false, min, min},
      {"back to back, at the shared instant", end, start, end, 3, false, min, min},
      {"back to back, just after", end.Add(TimeSpan(1)), start, end, 3, true, end, end.AddDays(3)},
      {"before the first start", D("3/1/2024 12:00:00 AM +00:00"), start, end, 7, false, min, min},
      {"an offset is kept", D("3/11/2024 12:00:00 AM +00:00"), D("3/10/2024 2:00:00 AM +02:00"),
       D("3/13/2024 2:00:00 AM +02:00"), 7, true, D("3/10/2024 2:00:00 AM +02:00"), D("3/13/2024 2:00:00 AM +02:00")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start at a date no row expects. A failing call that left them untouched would
    // show up here, since it has to overwrite them with MinValue.
    DateTimeOffset s = D("1/1/2000 12:00:00 AM +00:00"), e = s;
    EXPECT_EQ(ActivityUtils::TryCalculateActivityDate(c.now, c.start, c.end, c.cycle, s, e), c.found);
    // 2:00 AM +02:00 and midnight UTC are the same instant, so the exact comparison is what shows
    // that the configured offset survived the calculation.
    EXPECT_TRUE(s.EqualsExact(c.wantStart)) << s.ToString();
    EXPECT_TRUE(e.EqualsExact(c.wantEnd)) << e.ToString();
  }
}

// The notice only moves the opening moment forward; the returned start stays the real one. A found
// window may thus not have started yet, and callers have to compare with the start themselves. A
// notice after the start is refused even when now lies between that notice and the end, while an
// equal one is accepted.
TEST(ActivityWindowTest, WithNoticeTheWindowOpensAfterItsNotice) {
  const DateTimeOffset notice = D("3/9/2024 12:00:00 AM +00:00"), start = D("3/10/2024 12:00:00 AM +00:00"),
                       end = D("3/13/2024 12:00:00 AM +00:00");
  struct Case {
    const char* what;
    DateTimeOffset now, notice;
    int cycle;
    bool found;
    // Whole cycles by which notice, start and end all move. For 3/16 6:00 it is 1: the notice
    // becomes 3/16, the start 3/17 and the end 3/20.
    int weeks;
  } cases[] = {
      {"exactly at the notice: not begun", notice, notice, 7, false, 0},
      {"between notice and start", notice.Add(TimeSpan(1)), notice, 7, true, 0},
      {"running", D("3/12/2024 12:00:00 AM +00:00"), notice, 7, true, 0},
      {"exactly at the end", end, notice, 7, false, 0},
      {"the next notice phase", D("3/16/2024 6:00:00 AM +00:00"), notice, 7, true, 1},
      {"a notice later than the start", D("3/12/2024 12:00:00 AM +00:00"), D("3/11/2024 12:00:00 AM +00:00"), 7, false,
       0},
      {"a notice equal to the start", D("3/12/2024 12:00:00 AM +00:00"), start, 7, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DateTimeOffset n, s, e;
    // Fatal, because the checks below choose their expected values by c.found and would only add
    // noise after a wrong result.
    ASSERT_EQ(ActivityUtils::TryCalculateActivityDate(c.now, c.notice, start, end, c.cycle, n, s, e), c.found);
    if (!c.found) {
      EXPECT_EQ(n, DateTimeOffset::MinValue());
      EXPECT_EQ(s, DateTimeOffset::MinValue());
      EXPECT_EQ(e, DateTimeOffset::MinValue());
      continue;
    }
    // Each row uses a cycle of 7 days, so weeks times 7.0 gives the shift in days.
    EXPECT_EQ(n, c.notice.AddDays(7.0 * c.weeks));
    EXPECT_EQ(s, start.AddDays(7.0 * c.weeks));
    EXPECT_EQ(e, end.AddDays(7.0 * c.weeks));
  }
}

// Only occurrences 0 to 9,999 are looked at, however far back the configured start lies.
TEST(ActivityWindowTest, AtMostTenThousandOccurrencesAreExamined) {
  const DateTimeOffset now = D("3/14/2024 12:00:00 PM +00:00");
  struct Case {
    int daysBack;
    bool found;
  } cases[] = {{9999, true}, {10000, false}, {20000, false}, {5 * 365, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.daysBack);
    // Occurrence k runs from start + k to start + k + 0.9 days, and now is start + daysBack + 0.5.
    // Only occurrence number daysBack can contain it: 9999 is the last one examined, 10000 is one
    // too far, and occurrence 9999 ended 0.6 days before now.
    const DateTimeOffset start = now.AddDays(-c.daysBack - 0.5), end = start.AddDays(0.9);
    DateTimeOffset s, e;
    EXPECT_EQ(ActivityUtils::TryCalculateActivityDate(now, start, end, 1, s, e), c.found);
    DateTimeOffset n;
    // With the notice equal to the start this overload opens at the same moment, so the same limit
    // must hold for it.
    EXPECT_EQ(ActivityUtils::TryCalculateActivityDate(now, start, start, end, 1, n, s, e), c.found);
  }
  // A cycle longer than the calendar never reaches a second occurrence.
  DateTimeOffset s, e;
  // The first window closed on 3/2, so only a later one could match. The step is the largest int,
  // and the call must answer false instead of failing on a date out of range.
  EXPECT_FALSE(ActivityUtils::TryCalculateActivityDate(now, D("3/1/2024 12:00:00 AM +00:00"),
                                                       D("3/2/2024 12:00:00 AM +00:00"), 2147483647, s, e));
}

TEST(ActivityWindowTest, ADateWithoutOffsetIsUtc) {
  struct Case {
    const char* text;
    bool ok;
    int offsetMinutes;
  } cases[] = {{"3/10/2024 12:00:00 AM", true, 0},
               {"3/10/2024 12:00:00 AM +02:00", true, 120},
               {"2024-03-10T00:00:00Z", true, 0},
               {"not a date", false, 0},
               {"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTimeOffset d;
    ASSERT_EQ(ActivityUtils::TryParseDate(c.text, d), c.ok);
    // The offset is compared only after a successful parse; for rejected texts the test promises
    // nothing about d.
    if (c.ok) EXPECT_EQ(d.OffsetMinutes(), c.offsetMinutes);
  }
}

}  // namespace
}  // namespace kastel::test
