/*
 * Drives the timer system with single passes through AfterUpdate, or with simulated time through
 * Advance, and checks countdowns, deadlines, per-second events, the day change and the fetching of
 * server time. A new timer waits in a pending list, joins the active table at the end of a pass
 * and is first updated in the pass after that. Server time is fixed by the first good answer and
 * then moves on with real time, so shifting the device clock does not touch it. Callbacks may add
 * or remove timers, or throw, without breaking the pass.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/PlatformHooks.h"
#include "core/TimerSystem.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "harness/Harness.h"

namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::DateTimeOffset;
using engine::TimeSpan;
using Torvel::Timer::TimerSystem;

class TimerSystemTest : public kastel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Two seconds before midnight UTC, so that a few simulated seconds are enough to turn the day.
    clock().SetUtcNow(DateTime(2024, 3, 14, 23, 59, 58, DateTimeKind::Utc));
  }
  TimerSystem* ts() { return TimerSystem::Instance(); }
};

TEST_F(TimerSystemTest, InstanceIsOneLongLivedObject) {
  auto* a = TimerSystem::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->gameObject()->name(), "TimerSystem");
  EXPECT_EQ(TimerSystem::Instance(), a);
}

TEST_F(TimerSystemTest, CountdownJoinsNextPassAndFinishesOnce) {
  ts();
  int done = 0;
  auto t = TimerSystem::AddTimer(0.0f, [&] { ++done; });
  EXPECT_FALSE(TimerSystem::RemoveTimer(t->TimerID));  // still pending: not found
  EXPECT_EQ(TimerSystem::pendingTimerCount(), 1u);
  ts()->AfterUpdate(0.1f);  // joins the active table
  EXPECT_EQ(done, 0);
  EXPECT_EQ(TimerSystem::activeTimerCount(), 1u);
  ts()->AfterUpdate(0.1f);  // one update, then finished
  EXPECT_EQ(done, 1);
  EXPECT_EQ(TimerSystem::activeTimerCount(), 0u);
  ts()->AfterUpdate(0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(TimerSystem::RemoveTimer(t));  // already finished
}

TEST_F(TimerSystemTest, CountdownRunsWithFramesAndRemovedTimersNeverFinish) {
  int a = 0, b = 0;
  ts();
  auto ta = TimerSystem::AddTimer(1.0f, [&] { ++a; });
  auto tb = TimerSystem::AddTimer(1.0f, [&] { ++b; });
  // Gives both timers the passes they need to become active before one is removed.
  RunFrames(2);
  EXPECT_TRUE(TimerSystem::RemoveTimer(tb));
  Advance(2.0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  // The last frame can overshoot, so the remaining time is checked as at most 0.
  EXPECT_LE(ta->remaim, 0.0f);
}

TEST_F(TimerSystemTest, DeadlineUsesServerTimeAndPastDeadlineFinishesAtFirstUpdate) {
  ts();
  int past = 0, future = 0;
  // A deadline is a point in server time instead of a length. Even one already 5 s past has to
  // join the active table before it can finish, hence the two passes below.
  TimerSystem::AddTimer(TimerSystem::UtcNow().AddSeconds(-5), [&] { ++past; });
  TimerSystem::AddTimer(TimerSystem::UtcNow().AddSeconds(3), [&] { ++future; });
  // Passes of length 0 show that a deadline is judged by server time and not by adding up frame
  // time.
  ts()->AfterUpdate(0);
  ts()->AfterUpdate(0);
  EXPECT_EQ(past, 1);
  EXPECT_EQ(future, 0);
  Advance(3.5);
  EXPECT_EQ(future, 1);
}

TEST_F(TimerSystemTest, FinishCallbacksMayAddAndRemoveDuringTheWalk) {
  ts();
  std::vector<std::string> order;
  // Filled in only after the first timer is made. The callback holds it by reference and runs
  // later, when it is set.
  TimerSystem::TimerPtr second;
  auto first = TimerSystem::AddTimer(0.0f, [&] {
    order.push_back("first");
    TimerSystem::RemoveTimer(second->TimerID);  // still walked in this pass
    TimerSystem::AddTimer(0.0f, [&] { order.push_back("child"); });
  });
  second = TimerSystem::AddTimer(0.0f, [&] { order.push_back("second"); });
  // A throwing callback must neither stop the pass nor leave its timer behind: only the child is
  // active afterwards.
  auto throwing = TimerSystem::AddTimer(0.0f, [] { throw std::runtime_error("x"); });
  ts()->AfterUpdate(0);
  ts()->AfterUpdate(0);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(TimerSystem::activeTimerCount(), 1u);  // the child, joined at the end of the pass
  ts()->AfterUpdate(0);
  EXPECT_EQ(order.back(), "child");
  EXPECT_EQ(TimerSystem::activeTimerCount(), 0u);
}

TEST_F(TimerSystemTest, PerSecondEventsCarryTheRemainder) {
  int late = 0;
  auto sub = ts()->OnLateUpdatePerSecond.Add([&] { ++late; });
  // A pass raises the event at most once and takes 1 s from the time saved up. 2.5 fires and
  // leaves 1.5; a pass of 0 fires again and leaves 0.5; 0.4 brings 0.9, which is too little; 0.1
  // brings 1.0 and fires.
  ts()->AfterUpdate(2.5f);
  EXPECT_EQ(late, 1);
  ts()->AfterUpdate(0.0f);
  EXPECT_EQ(late, 2);
  ts()->AfterUpdate(0.4f);
  EXPECT_EQ(late, 2);
  ts()->AfterUpdate(0.1f);
  EXPECT_EQ(late, 3);

  int updates = 0, fixed = 0;
  auto s1 = ts()->OnUpdatePerSecond.Add([&] { ++updates; });
  auto s2 = ts()->OnFixedUpdatePerSecond.Add([&] { ++fixed; });
  // The extra 0.05 s makes sure that the third second is passed whatever the size of the frame
  // steps.
  Advance(3.05);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(fixed, 3);
}

TEST_F(TimerSystemTest, NextDayFollowsServerTimeNotTheDeviceClock) {
  int days = 0;
  auto sub = ts()->RefreshOnNextDay.Add([&] { ++days; });
  // Before InitSystem the date is the minimum: the first tick turns the day.
  ts()->AfterUpdate(1.0f);
  EXPECT_EQ(days, 1);
  days = 0;
  ts()->InitSystem();
  EXPECT_TRUE(TimerSystem::IsGetServerUtcSuccess());
  EXPECT_EQ(ts()->initDate(), DateTime(2024, 3, 14));
  clock().ShiftWallClock(TimeSpan::FromDays(1));  // the player moves the device clock
  // The day is compared on the per-second tick, so the pass is given a full second; a shorter one
  // might not check at all.
  ts()->AfterUpdate(1.0f);
  EXPECT_EQ(days, 0);
  // From 23:59:58, 3 s lead to 00:00:01 on the 15th, so the next tick sees a new server date.
  clock().Advance(3.0);  // real time passes midnight UTC
  ts()->AfterUpdate(1.0f);
  EXPECT_EQ(days, 1);
  EXPECT_EQ(ts()->initDate(), DateTime(2024, 3, 15));
}

TEST_F(TimerSystemTest, ServerTimeIsFixedAtFirstRequestAndAdvancesByRealTime) {
  DateTimeOffset before = TimerSystem::UtcNow();
  int ok = 0, failed = 0;
  // The clock gives an acceptable answer, so the fetch succeeds within the call. A null success
  // callback is allowed.
  TimerSystem::TryExcuteWithServerUtc(nullptr, [&] { ++failed; });
  EXPECT_TRUE(TimerSystem::IsGetServerUtcSuccess());
  EXPECT_EQ(failed, 0);
  clock().ShiftWallClock(TimeSpan::FromHours(5));
  clock().Advance(10.0);
  // Of the two changes only the 10 s of real time show; the 5 hour shift of the wall clock does
  // not.
  EXPECT_EQ((TimerSystem::ServerUtcNow() - before).TotalSeconds(), 10.0);
  TimerSystem::TryExcuteWithServerUtc([&] { ++ok; }, [&] { ++failed; });
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(failed, 0);
}

TEST_F(TimerSystemTest, RejectedAnswersRetryAndFailuresWaitForTheFifth) {
  std::vector<std::string> reports;
  auto& hooks = core::PlatformHooks::Get();
  // The hook is reached through a shared object and its replacement refers to a local list, so the
  // old one must go back before the test ends.
  auto saved = hooks.logErrorToNative;
  hooks.logErrorToNative = [&](const std::string& m) { reports.push_back(m); };
  ts();
  // A device clock before the epoch gives an answer below 1 ms, which is refused.
  clock().SetUtcNow(DateTime(1969, 12, 31, 23, 0, 0, DateTimeKind::Utc));
  int failed = 0;
  TimerSystem::Function_GetServerUtc(nullptr, [&] { ++failed; });
  EXPECT_FALSE(TimerSystem::IsGetServerUtcSuccess());
  // A refused answer does not report failure at once; it starts the retry state and waits.
  EXPECT_TRUE(TimerSystem::inRetry());
  // Waits of 1, 1, 2, 3 s; the fifth refusal calls the failure callbacks.
  Advance(1.2);
  // The first wait of 1 s is over, so one retry has been made and refused.
  EXPECT_EQ(TimerSystem::retryCount(), 1);
  EXPECT_EQ(failed, 0);
  // Covers the waits of 1, 2 and 3 s with 0.2 s to spare for each. That makes four retries and,
  // with the first request, five refusals, so the failure callback has run once.
  Advance(1.2 + 2.2 + 3.2);
  EXPECT_EQ(TimerSystem::retryCount(), 4);
  EXPECT_EQ(failed, 1);
  // The clock comes right: the next retry succeeds.
  clock().SetUtcNow(DateTime(2024, 3, 14, 12, 0, 0, DateTimeKind::Utc));
  // The next retry falls within these 5.5 s, and its good answer ends the retry state.
  Advance(5.5);
  EXPECT_TRUE(TimerSystem::IsGetServerUtcSuccess());
  EXPECT_FALSE(TimerSystem::inRetry());
  hooks.logErrorToNative = saved;
}

TEST_F(TimerSystemTest, FailingSuccessCallbackIsReportedAndOthersStillRun) {
  std::vector<std::string> reports;
  auto& hooks = core::PlatformHooks::Get();
  auto saved = hooks.logErrorToNative;
  hooks.logErrorToNative = [&](const std::string& m) { reports.push_back(m); };
  // At the epoch itself the answer is 0 ms, below the accepted minimum of 1 ms, so both requests
  // below are refused and their callbacks stay queued.
  clock().SetUtcNow(DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc));
  ts();
  int ran = 0;
  TimerSystem::Function_GetServerUtc([&] { ++ran; }, nullptr);
  TimerSystem::Function_GetServerUtc([] { throw std::runtime_error("cb"); }, nullptr);
  clock().SetUtcNow(DateTime(2024, 3, 14, 12, 0, 0, DateTimeKind::Utc));
  // With the clock right again, one request serves both queued callbacks.
  TimerSystem::RequestTime();
  EXPECT_EQ(ran, 1);
  // One report, for the callback that threw; the earlier refusals add none.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "msg:[TimerSystem.ParseServerUtc] successCB error!, uid:unknow, e:cb ,stack:");
  hooks.logErrorToNative = saved;
}

TEST_F(TimerSystemTest, IdsEndInTheCounter) {
  std::string a = TimerSystem::GenerateUniqueID();
  std::string b = TimerSystem::GenerateUniqueID();
  std::string ticks = std::to_string(engine::DateTime::UtcNow().Ticks());
  // An id is the current UTC ticks followed by a counter, so two ids made while the clock stands
  // still differ only at the end.
  EXPECT_EQ(a, ticks + "1");
  EXPECT_EQ(b, ticks + "2");
}

}  // namespace
