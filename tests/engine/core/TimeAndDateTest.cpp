/*
 * Checks date, time span and clock behaviour, and also random ranges, saved preferences, events
 * and singleton resets. Text forms are tested from tables: each row gives an input, whether it
 * must parse and the value expected, and the value is compared only when parsing succeeded as
 * expected. Plain tests need no running engine, apart from the event test, which builds its own
 * Runtime; the Clocks tests use the fixture's settable clock, so "now" is a known moment.
 */
#include <map>
#include <string>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/PlayerPrefs.h"
#include "engine/Random.h"
#include "engine/Singletons.h"
#include "engine/Time.h"
#include "harness/Harness.h"

using namespace engine;

namespace {

// The date fields are the wall clock at the given offset, not UTC.
struct DateCase {
  int y, mo, d, h, mi, s;
  int offsetMinutes;
  const char* text;
};

TEST(DateText, OffsetFormRoundTrips) {
  // Covers the 12-hour edges, where hour 0 prints as 12 AM and hour 12 as 12 PM, offsets with half
  // hours and negative ones (330 minutes is +05:30), and the first and last years.
  const DateCase cases[] = {
      {2024, 3, 14, 17, 7, 9, 0, "3/14/2024 5:07:09 PM +00:00"},
      {2024, 3, 14, 0, 0, 0, 0, "3/14/2024 12:00:00 AM +00:00"},
      {2024, 3, 14, 12, 0, 0, 0, "3/14/2024 12:00:00 PM +00:00"},
      {2024, 3, 14, 11, 59, 59, 330, "3/14/2024 11:59:59 AM +05:30"},
      {2023, 12, 31, 23, 59, 59, -480, "12/31/2023 11:59:59 PM -08:00"},
      {1, 1, 1, 0, 0, 0, 0, "1/1/0001 12:00:00 AM +00:00"},
      {9999, 12, 31, 23, 59, 59, 0, "12/31/9999 11:59:59 PM +00:00"},
      {2024, 2, 29, 13, 0, 0, 60, "2/29/2024 1:00:00 PM +01:00"},
  };
  for (const auto& c : cases) {
    DateTimeOffset v(DateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), TimeSpan(c.offsetMinutes * TimeSpan::TicksPerMinute));
    EXPECT_EQ(v.ToString(), c.text);
    DateTimeOffset back;
    ASSERT_TRUE(DateTimeOffset::TryParse(c.text, back)) << c.text;
    EXPECT_TRUE(back.EqualsExact(v)) << c.text;
    EXPECT_EQ(back.OffsetMinutes(), c.offsetMinutes);
  }
}

TEST(DateText, ParsingAcceptsCommonFormsAndRefusesBadOnes) {
  struct P {
    const char* text;
    bool ok;
    int64_t utcSeconds;  // unix seconds when ok
  };
  // Many rows spell one instant, 17:07:09 UTC, in different ways; rows without an offset expect
  // that same instant. An offset is subtracted: 5:07:09 PM at +14:00 is 3:07:09 AM UTC, 50400
  // seconds earlier than the same text at +00:00.
  const P cases[] = {
      {"2024-03-14T17:07:09Z", true, 1710436029},
      {"2024-03-14T17:07:09.5+00:00", true, 1710436029},
      {"2024-03-14 17:07:09", true, 1710436029},
      {"3/14/2024 5:07:09 PM", true, 1710436029},
      {"3/14/2024 12:30:00 AM +00:00", true, 1710376200},
      {"3/14/2024 13:07:09 PM +00:00", true, 1710421629},  // a 24-hour hour ignores the designator
      {"3/14/2024 0:07:09 AM +00:00", true, 1710374829},
      {"3/14/24 5:07:09 PM +00:00", true, 1710436029},  // two-digit years: 1930-2029
      {"3/14/30 0:00:00 +00:00", true, -1256083200},
      {"1/1/1 0:00:00 +00:00", true, 978307200},  // 2001
      {"March 14, 2024 5:07:09 PM +00:00", true, 1710436029},
      {"Mar 14, 2024 17:07:09 +00:00", true, 1710436029},
      {"14 March 2024 17:07:09 +00:00", true, 1710436029},
      {"Thursday, March 14, 2024 5:07:09 PM +00:00", true, 1710436029},
      {"Thu, 14 Mar 2024 17:07:09 GMT", true, 1710436029},
      {"3/14/2024 5:07:09 PM +14:00", true, 1710385629},
      {"3/14/2024 5:07:09 PM +14:01", false, 0},  // beyond the platform's offsets
      {"3/14/2024 5:07:09 PM -14:30", false, 0},
      {"Smarch 14, 2024", false, 0},
      {"2/30/2024 1:00:00 PM", false, 0},           // no such day
      {"2023-02-29", false, 0},                     // not a leap year
      {"12/31/9999 11:59:59 PM -01:00", false, 0},  // past the last instant
      {"", false, 0},
      {"garbage", false, 0},
  };
  for (const auto& c : cases) {
    DateTimeOffset v;
    bool ok = DateTimeOffset::TryParse(c.text, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) {
      EXPECT_EQ(v.ToUnixTimeSeconds(), c.utcSeconds) << c.text;
    }
  }
}

TEST(DateText, CustomAndStandardForms) {
  DateTime d(2024, 3, 4, 5, 6, 7, 89);
  EXPECT_EQ(d.ToString("yyyy-MM-dd HH:mm:ss"), "2024-03-04 05:06:07");
  EXPECT_EQ(d.ToString("yyyyMMdd"), "20240304");
  // A lone "d" is the standard short date, while a "d" inside a longer pattern, as in the weekday
  // form below, is just the day number.
  EXPECT_EQ(d.ToString("d"), "3/4/2024");
  EXPECT_EQ(d.ToString("s"), "2024-03-04T05:06:07");
  // The last constructor argument is 89 milliseconds, and fff pads it to three digits: 089.
  EXPECT_EQ(d.ToString("HH:mm:ss.fff"), "05:06:07.089");
  EXPECT_EQ(d.ToString("dddd, MMMM d"), "Monday, March 4");
  DateTime parsed;
  ASSERT_TRUE(DateTime::TryParseExact("2024-03-04 05:06:07", "yyyy-MM-dd HH:mm:ss", parsed));
  EXPECT_EQ(parsed.Ticks(), DateTime(2024, 3, 4, 5, 6, 7).Ticks());
  EXPECT_FALSE(DateTime::TryParseExact("2024-13-04 05:06:07", "yyyy-MM-dd HH:mm:ss", parsed));
}

TEST(DateMath, CalendarEdges) {
  // January 31 plus a month has no matching day, so the result is February's last day: 29 in leap
  // year 2024, 28 in 2023.
  EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1).Day(), 29);
  EXPECT_EQ(DateTime(2023, 1, 31).AddMonths(1).Day(), 28);
  EXPECT_EQ(DateTime(2024, 12, 31).AddDays(1).Year(), 2025);
  EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);
  EXPECT_EQ(DateTime(2024, 3, 14).DayOfWeek(), DayOfWeek::Thursday);
  EXPECT_EQ(DateTime(1, 1, 1).DayOfWeek(), DayOfWeek::Monday);
  EXPECT_EQ(DateTime::MaxValue().AddDays(1).Ticks(), DateTime::MaxTicks);  // clamps, no throw
  EXPECT_EQ(DateTime::MinValue().AddSeconds(-1).Ticks(), 0);
  EXPECT_EQ(DateTimeOffset::FromUnixTimeSeconds(0).UtcDateTime().Year(), 1970);
  // Half a second before the epoch is -0.5 seconds, which rounds down to -1. Cutting off the
  // fraction would give 0.
  EXPECT_EQ(DateTimeOffset(DateTime(1969, 12, 31, 23, 59, 59, 500), TimeSpan(0)).ToUnixTimeSeconds(), -1);
}

TEST(TimeSpanText, FormsAndParsing) {
  // Four arguments are days, hours, minutes and seconds; three are hours, minutes and seconds. The
  // day part is printed only when there is one.
  EXPECT_EQ(TimeSpan(1, 2, 3, 4).ToString(), "1.02:03:04");
  EXPECT_EQ(TimeSpan(0, 0, 5).ToString(), "00:00:05");
  EXPECT_EQ((-TimeSpan(0, 1, 0)).ToString(), "-00:01:00");
  EXPECT_EQ(TimeSpan::FromMilliseconds(1500).ToString(), "00:00:01.5000000");
  EXPECT_EQ(TimeSpan(0, 3, 4, 5).ToString("hh\\:mm\\:ss"), "03:04:05");
  EXPECT_EQ(TimeSpan::FromSeconds(1.0004).TotalMilliseconds(), 1000);  // whole milliseconds
  TimeSpan t;
  ASSERT_TRUE(TimeSpan::TryParse("1.02:03:04.5", t));
  // A tick is 100 nanoseconds, so the .5 adds 5000000 ticks.
  EXPECT_EQ(t.Ticks(), TimeSpan(1, 2, 3, 4).Ticks() + 5000000);
  struct S {
    const char* text;
    bool ok;
    int64_t ticks;
  };
  // The meaning depends on the number of parts: one is days, two are hours and minutes, four are
  // days down to seconds. "24:00:00" passes as 24 days, but "24:00" and "1.24:00:00" fail because
  // their 24 can only be an hour.
  const S cases[] = {
      {"02:03", true, TimeSpan(2, 3, 0).Ticks()},
      {"1:2:3", true, TimeSpan(1, 2, 3).Ticks()},
      {"24:00:00", true, TimeSpan(24, 0, 0, 0).Ticks()},  // three parts from 24 up are d:h:m
      {"25:01:02", true, TimeSpan(25, 1, 2, 0).Ticks()},
      {"1:02:03:04", true, TimeSpan(1, 2, 3, 4).Ticks()},
      {"-0:00:01", true, -TimeSpan::TicksPerSecond},
      {"7", true, TimeSpan(7, 0, 0, 0).Ticks()},
      {"00:00:00.1234567", true, 1234567},
      {"00:00:00.12345678", false, 0},  // more than seven fraction digits
      {"24:00", false, 0},
      {"1.24:00:00", false, 0},
      {"00:60:00", false, 0},
      {"1:2:3:4:5", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    TimeSpan v;
    bool ok = TimeSpan::TryParse(c.text, v);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok && c.ok) EXPECT_EQ(v.Ticks(), c.ticks) << c.text;
  }
}

class Clocks : public kastel::test::EngineTest {};

TEST_F(Clocks, ExactParsingForms) {
  // Fixes today's date, which the "13:45" row needs: a text with no date takes its day from the
  // clock.
  clock().SetUtcNow(DateTime(2024, 6, 1, 8, 0, 0, DateTimeKind::Utc));
  struct E {
    const char* text;
    const char* format;
    bool ok;
    DateTime want;
  };
  // Two-digit years turn over between 29 (2029) and 30 (1930). MMM takes only the short month name
  // and MMMM the full one in any letter case. FFF lets both the fraction and its point be absent,
  // while fff refuses a point with no digits after it.
  const E cases[] = {
      {"29-03-04", "yy-MM-dd", true, DateTime(2029, 3, 4)},
      {"30-03-04", "yy-MM-dd", true, DateTime(1930, 3, 4)},
      {"99-12-31", "yy-MM-dd", true, DateTime(1999, 12, 31)},
      {"04 Mar 2024", "dd MMM yyyy", true, DateTime(2024, 3, 4)},
      {"04 march 2024", "dd MMMM yyyy", true, DateTime(2024, 3, 4)},
      {"04 March 2024", "dd MMM yyyy", false, DateTime()},
      {"13:45", "HH:mm", true, DateTime(2024, 6, 1, 13, 45, 0)},  // a time alone is today
      {"12:00:00", "HH:mm:ss.FFF", true, DateTime(2024, 6, 1, 12, 0, 0)},
      {"12:00:00.25", "HH:mm:ss.FFF", true, DateTime(2024, 6, 1, 12, 0, 0, 250)},
      {"12:00:00.", "HH:mm:ss.fff", false, DateTime()},
  };
  for (const auto& c : cases) {
    DateTime v;
    bool ok = DateTime::TryParseExact(c.text, c.format, v);
    EXPECT_EQ(ok, c.ok) << c.text << " / " << c.format;
    if (ok && c.ok) EXPECT_EQ(v.Ticks(), c.want.Ticks()) << c.text << " / " << c.format;
  }
}

TEST_F(Clocks, VirtualClockDrivesDateAndTime) {
  clock().SetUtcNow(DateTime(2024, 12, 31, 23, 0, 0, DateTimeKind::Utc));
  clock().SetUtcOffsetMinutes(330);
  EXPECT_EQ(DateTime::UtcNow().Hour(), 23);
  // 23:00 UTC plus 330 minutes is 04:30 on January 1. The same offset in seconds is 330 * 60 =
  // 19800.
  EXPECT_EQ(DateTime::Now().Day(), 1);  // already next day at +05:30
  EXPECT_EQ(DateTimeOffset::Now().Offset().TotalSeconds(), 19800);
  // One hour takes UTC from 23:00 to midnight, and so into 2025, and moves realtime by the same
  // 3600 seconds.
  Advance(3600);
  EXPECT_EQ(DateTime::UtcNow().Year(), 2025);
  EXPECT_NEAR(Time::realtimeSinceStartup, 3600, 0.1);
  clock().ShiftWallClock(TimeSpan::FromDays(-2));  // the device clock is moved; realtime is not
  EXPECT_NEAR(Time::realtimeSinceStartup, 3600, 0.1);
}

TEST_F(Clocks, RandomRanges) {
  Random::InitState(42);
  std::map<int, int> seen;
  for (int i = 0; i < 2000; ++i) {
    // For whole numbers the upper bound is left out, so 0 to 4 gives 0, 1, 2 or 3, and 2000 draws
    // should hit all four. For floats the check further down allows the upper bound itself.
    int v = Random::Range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen[v]++;
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(Random::Range(5, 5), 5);
  // The width of this range, 4294967295, does not fit a signed 32-bit integer, so computing it as
  // max - min in int would overflow.
  EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
  for (int i = 0; i < 10000; ++i) {
    float f = Random::Range(2.0f, 3.0f);
    ASSERT_TRUE(f >= 2.0f && f <= 3.0f);
  }
  EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
  Random::InitState(7);
  int a = Random::Range(0, 1000);
  // The same seed must give the same first draw again.
  Random::InitState(7);
  EXPECT_EQ(Random::Range(0, 1000), a);
  SystemRandom r(3);
  for (int i = 0; i < 1000; ++i) {
    int v = r.Next(2, 5);
    ASSERT_TRUE(v >= 2 && v < 5);
  }
  EXPECT_EQ(r.Next(0), 0);
}

TEST_F(Clocks, PreferencesPersistAcrossRestart) {
  PlayerPrefs::SetInt("i", 5);
  PlayerPrefs::SetFloat("f", 1.5f);
  PlayerPrefs::SetString("s", "x");
  // Nothing asks for a save beforehand, so the values set above have to reach storage without one.
  Restart();
  EXPECT_EQ(PlayerPrefs::GetInt("i"), 5);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("f"), 1.5f);
  EXPECT_EQ(PlayerPrefs::GetString("s"), "x");
  EXPECT_EQ(PlayerPrefs::GetInt("s", -1), -1);  // wrong type answers the default
}

TEST(Events, SnapshotSubscriptionsAndOwners) {
  // Declared before the runtime so that it is destroyed after it: the profile folder outlasts the
  // runtime using it.
  kastel::test::TempDir dir;
  RuntimeOptions o;
  o.profileDir = dir.path();
  o.virtualClock = true;
  o.logToFile = false;
  Runtime rt(o);
  Event<int> ev;
  std::vector<std::string> log;
  // Declared ahead of first because first's handler captures it by reference, and filled in only
  // afterwards. It must hold the subscription before the first Invoke.
  Subscription second;
  Subscription first = ev.Add([&](int v) {
    log.push_back("first" + std::to_string(v));
    second.Unsubscribe();                                  // removed during a raise: not called afterwards
    ev.AddPermanent([&](int) { log.push_back("late"); });  // added during a raise: next time
  });
  second = ev.Add([&](int) { log.push_back("second"); });
  auto* owner = GameObject::Create("owner");
  // The returned handle is not kept; this handler is tied to the owner object and goes when the
  // owner is destroyed.
  ev.Add([&](int) { log.push_back("owned"); }, *owner);
  // The first handler removes "second" before its turn and adds "late" too late for this raise, so
  // only "first1" and "owned" are logged.
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first1", "owned"}));
  Object::DestroyImmediate(owner);
  // With the owner destroyed and first removed, only the one "late" handler added during the first
  // raise is left for the second.
  first.Unsubscribe();
  log.clear();
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
  {
    // Leaving the block destroys the handle and with it the subscription, so the next raise logs
    // no "scoped".
    Subscription scoped = ev.Add([&](int) { log.push_back("scoped"); });
  }
  log.clear();
  ev.Invoke(3);
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}

TEST(Singletons, ResetRunsNewestFirstOnce) {
  std::vector<int> order;
  // Only the addresses are used, as two distinct keys; the values are never read.
  int a, b;
  SingletonRegistry::Register(&a, [&] { order.push_back(1); });
  SingletonRegistry::Register(&b, [&] { order.push_back(2); });
  SingletonRegistry::ResetAll();
  // The first call has already used up the registrations, so this one must run nothing; otherwise
  // order would hold more than 2 and 1.
  SingletonRegistry::ResetAll();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

}  // namespace
