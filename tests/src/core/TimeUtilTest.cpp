/*
 * Checks timestamp conversion, rounding, day limits and zone offsets, and a timer service that
 * tracks the difference between remote and local time. The fixture's clock supplies both the
 * current time and the local offset, so each test sets these first and can compare with fixed
 * values. Rounding differs between the calls, and the first test holds both kinds side by side.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TimeUtil.h"
#include "core/TimerService.h"
#include "engine/GameObject.h"
#include "harness/Harness.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using Sorvex::Utils::TimeUtil;

class TimeUtilTest : public kastel::test::EngineTest {};

TEST_F(TimeUtilTest, TimestampsRoundAsStated) {
  // Half a second after a whole second goes to the even neighbour.
  clock().SetUtcNow(DateTime(1970, 1, 1, 0, 0, 3, 500, DateTimeKind::Utc));
  EXPECT_EQ(TimeUtil::GetUTCTimestamp(true), 4);
  clock().SetUtcNow(DateTime(1970, 1, 1, 0, 0, 2, 500, DateTimeKind::Utc));
  EXPECT_EQ(TimeUtil::GetUTCTimestamp(true), 2);
  // The flag false gives milliseconds and no flag gives unrounded seconds, so the same moment
  // reads 2500 and 2.5.
  EXPECT_EQ(TimeUtil::GetUTCTimestamp(false), 2500);
  EXPECT_DOUBLE_EQ(TimeUtil::GetUTCTimestamp(), 2.5);
  // Here halves go away from zero, at millisecond precision: 1.0005 s is 1000.5 ms and becomes
  // 1001 ms. The negative value becomes -1001 ms, which is 58.999 s into the last minute of 1969.
  EXPECT_EQ(TimeUtil::FromUTCTimestamp(1.0005), DateTime(1970, 1, 1, 0, 0, 1, 1, DateTimeKind::Utc));
  EXPECT_EQ(TimeUtil::FromUTCTimestamp(-1.0005), DateTime(1969, 12, 31, 23, 59, 58, 999, DateTimeKind::Utc));
  EXPECT_EQ(TimeUtil::GetFixUTCTimestamp(1000, true), 2);
  EXPECT_EQ(TimeUtil::GetFixUTCTimestamp(1, true), 1);
}

TEST_F(TimeUtilTest, LocalDatesAreReadAsLocal) {
  // At +120 minutes, 10:00 local is the same moment as 08:00 UTC, so both must give one timestamp.
  clock().SetUtcOffsetMinutes(120);
  DateTime local(2024, 2, 29, 10, 0, 0, DateTimeKind::Local);
  EXPECT_DOUBLE_EQ(TimeUtil::GetUTCTimestamp(local),
                   TimeUtil::GetUTCTimestamp(DateTime(2024, 2, 29, 8, 0, 0, DateTimeKind::Utc)));
}

// A zone with summer time: a date in the other season converts with its own offset, not today's,
// both ways, and its text form carries that offset.
TEST_F(TimeUtilTest, LocalDatesUseTheOffsetInForceOnThatDate) {
  // +60 in winter, +120 from April to September (a simple stand-in for a real zone's rules).
  clock().SetUtcOffsetRule([](int64_t utcTicks) {
    // The rule is handed UTC ticks, so the season is decided by the month of the UTC date.
    int32_t m = DateTime(utcTicks, DateTimeKind::Utc).Month();
    return (m >= 4 && m <= 9) ? 120 : 60;
  });
  clock().SetUtcNow(DateTime(2024, 1, 15, 12, 0, 0, DateTimeKind::Utc));  // today is winter
  // The July row is the one that tells the offsets apart: 10:00 local is 08:00 UTC by its own
  // +120, while today's +60 would give 09:00. The December row has the same offset as today.
  struct Case {
    DateTime local;
    DateTime utc;
  } const cases[] = {
      {DateTime(2024, 7, 1, 10, 0, 0, DateTimeKind::Local), DateTime(2024, 7, 1, 8, 0, 0, DateTimeKind::Utc)},
      {DateTime(2024, 12, 1, 10, 0, 0, DateTimeKind::Local), DateTime(2024, 12, 1, 9, 0, 0, DateTimeKind::Utc)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.local.ToUniversalTime(), c.utc) << c.local.ToString();
    EXPECT_EQ(c.utc.ToLocalTime().Ticks(), c.local.Ticks()) << c.utc.ToString();
    EXPECT_DOUBLE_EQ(TimeUtil::GetUTCTimestamp(c.local), TimeUtil::GetUTCTimestamp(c.utc));
  }
  EXPECT_EQ(engine::DateTimeOffset(cases[0].local).Offset().TotalMinutes(), 120);
  EXPECT_EQ(engine::DateTimeOffset(cases[1].local).Offset().TotalMinutes(), 60);
}

TEST_F(TimeUtilTest, DayBounds) {
  DateTime d(2024, 2, 29, 10, 0, 0, DateTimeKind::Utc);
  DateTime end = TimeUtil::GetDayEnd(d);
  // The end of a day is its last whole second, not the midnight after it, and it keeps the kind of
  // the date passed in.
  EXPECT_EQ(end, DateTime(2024, 2, 29, 23, 59, 59, DateTimeKind::Utc));
  EXPECT_EQ(end.Kind(), DateTimeKind::Utc);
  EXPECT_TRUE(TimeUtil::IsDayEnd(end));
  // Only whole seconds count: 900 ms into the last second is still the end of the day.
  EXPECT_TRUE(TimeUtil::IsDayEnd(DateTime(2024, 2, 29, 23, 59, 59, 900)));
  EXPECT_FALSE(TimeUtil::IsDayEnd(d));
  EXPECT_EQ(TimeUtil::GetDayStart(d), DateTime(2024, 2, 29));
}

TEST_F(TimeUtilTest, TimeZoneKeepsItsMinutes) {
  struct Case {
    int minutes;
    int hours;
    int seconds;
  };
  // Hours are cut towards zero while seconds keep the full offset: 330 minutes give 5 and 19800,
  // and -210 give -3, not -4, and -12600.
  for (Case c : {Case{330, 5, 19800}, Case{345, 5, 20700}, Case{-210, -3, -12600}, Case{0, 0, 0}}) {
    clock().SetUtcOffsetMinutes(c.minutes);
    EXPECT_EQ(TimeUtil::GetLocalTimeZone(), c.hours) << c.minutes;
    EXPECT_EQ(TimeUtil::GetLocalTimeZoneSeconds(), c.seconds) << c.minutes;
  }
}

TEST_F(TimeUtilTest, TimerServiceKeepsTheRemoteDelta) {
  auto* svc = Torvel::TimerService::GetInstance();
  ASSERT_NE(svc, nullptr);
  std::vector<bool> notices;
  auto sub = Torvel::TimerService::OnGetServerTime().Add([&](bool dirty) { notices.push_back(dirty); });
  // The request is already answered when this call returns: both flags are down, and one notice
  // carrying false has been sent.
  svc->MarkRemoteTimeDirty();
  EXPECT_FALSE(svc->IsRemoteTimeDirty());
  EXPECT_FALSE(svc->isMakingRequest());
  EXPECT_EQ(notices, std::vector<bool>{false});
  EXPECT_GE(svc->RemoteLocalTimeDelta, -1.0);
  EXPECT_LE(svc->RemoteLocalTimeDelta, 1.0);

  // An empty answer resets the request state and leaves the rest.
  double delta = svc->RemoteLocalTimeDelta;
  svc->OnGetCurrentServerUTCSuccess("");
  EXPECT_EQ(svc->RemoteLocalTimeDelta, delta);
  EXPECT_EQ(svc->retryCount(), 0);
  // Text that is not a number must not throw; the time of the last update reads 0 after it.
  svc->OnGetCurrentServerUTCSuccess("abc");
  EXPECT_EQ(svc->RemoteLastUpdatedTime, 0.0);
}

}  // namespace
