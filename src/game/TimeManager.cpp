/*
 * Supplies local, UTC and server time and decides when a game day has changed. Update feeds frame
 * time into Tick, which at intervals compares the stored time with now and fires the local
 * cross-day event. Server time comes from the replaceable source where its slots are filled,
 * otherwise from TimerSystem. The IsCrossDay overloads all end in a comparison of DayIndex values.
 */
#include "game/TimeManager.h"

#include <cmath>

#include "core/EventManager.h"
#include "core/Resettable.h"
#include "core/TimerSystem.h"
#include "engine/Clock.h"
#include "engine/MainThread.h"
#include "engine/Time.h"

using engine::DateTime;
using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
int64_t NowUnixSecondsRounded() {
  // Whole seconds, rounded to the nearest.
  int64_t ms = DateTimeOffset::UtcNow().ToUnixTimeMilliseconds();
  // 1499 ms gives 1 and 1500 ms gives 2.
  return static_cast<int64_t>(std::llround(static_cast<double>(ms) / 1000.0));
}
}  // namespace

TimeManager::ServerTimeSource& TimeManager::serverTime() {
  static ServerTimeSource s;
  static bool registered = false;
  core::EnsureReset(&s, registered, [] { serverTime() = ServerTimeSource{}; });
  return s;
}

void TimeManager::Awake() {
  _lastLocalRefreshTime = NowUnixSecondsRounded();
}

void TimeManager::Update() {
  Tick(engine::Time::deltaTime);
}

// Negative frame times are ignored. The stored time moves to now after each check, so a crossing
// already reported is not reported again at the next one.
void TimeManager::Tick(float deltaTime) {
  if (deltaTime > 0) _lastTime += deltaTime;
  if (_lastTime > checkInterval) {
    if (IsCrossDayLocal(_lastLocalRefreshTime, false)) Sorvex::EventManager::ExecuteEvent(LocalCrossDayEvent);
    _lastTime = 0;
    _lastLocalRefreshTime = NowUnixSecondsRounded();
  }
}

DateTimeOffset TimeManager::UtcNow() {
  return Torvel::Timer::TimerSystem::UtcNow();
}

DateTimeOffset TimeManager::ServerUtcNow() {
  auto& s = serverTime();
  return s.serverUtcNow ? s.serverUtcNow() : Torvel::Timer::TimerSystem::ServerUtcNow();
}

bool TimeManager::IsGetServerUtcSuccess() {
  auto& s = serverTime();
  return s.isGetServerUtcSuccess ? s.isGetServerUtcSuccess() : Torvel::Timer::TimerSystem::IsGetServerUtcSuccess();
}

void TimeManager::TryExcuteWithServerUtc(std::function<void()> successedCB, std::function<void()> failedCB,
                                         int32_t waitMilliSecond) {
  // The callbacks are captured by copy because the run may happen after this method returns. The
  // source is looked up inside, so one filled during the wait is used. A wait of zero or less runs
  // immediately.
  auto run = [successedCB, failedCB] {
    auto& s = serverTime();
    if (s.tryExcuteWithServerUtc)
      s.tryExcuteWithServerUtc(successedCB, failedCB);
    else
      Torvel::Timer::TimerSystem::TryExcuteWithServerUtc(successedCB, failedCB);
  };
  if (waitMilliSecond > 0)
    engine::MainThread::Post(run, waitMilliSecond);
  else
    run();
}

// The next UTC midnight, independent of HourOfCossDay; at 22:30 UTC the span below is 90 minutes.
DateTimeOffset TimeManager::TomorrowUtc() {
  DateTime today = UtcNow().UtcDateTime().Date();
  return DateTimeOffset(today.AddDays(1), TimeSpan(0));
}

TimeSpan TimeManager::GetTomorrowRefreshTimeSpan() {
  return TomorrowUtc() - UtcNow();
}

// Counts days that begin at the given hour. With hour 5, 04:59 on day 100 gives 100, while 05:00
// gives 101, as does 04:59 the next morning.
int64_t TimeManager::DayIndex(const DateTime& d, int32_t hourOfCossDay) {
  return d.Ticks() / TimeSpan::TicksPerDay + (d.Hour() >= hourOfCossDay ? 1 : 0);
}

// With couldBackCross, a move to an earlier day counts as well; without it, only a later day does.
bool TimeManager::IsCrossDay(const DateTime& currDate, const DateTime& lastDate, int32_t hourOfCossDay,
                             bool couldBackCross) {
  int64_t curr = DayIndex(currDate, hourOfCossDay), last = DayIndex(lastDate, hourOfCossDay);
  return couldBackCross ? curr != last : last < curr;
}

bool TimeManager::IsCrossDay(const DateTime& currDate, const DateTime& lastDate, bool couldBackCross) {
  return IsCrossDay(currDate, lastDate, HourOfCossDay, couldBackCross);
}

// Day changes for Unix times are judged on the device's local clock, hence the conversion.
DateTime TimeManager::LocalFromUnix(int64_t unixSeconds) {
  return DateTimeOffset::FromUnixTimeSeconds(unixSeconds).LocalDateTime();
}

bool TimeManager::IsCrossDay(int64_t currUnixSeconds, int64_t lastUnixSeconds, bool couldBackCross) {
  return IsCrossDay(LocalFromUnix(currUnixSeconds), LocalFromUnix(lastUnixSeconds), couldBackCross);
}

bool TimeManager::IsCrossDayLocal(int64_t lastTime, bool couldBackCross) {
  return IsCrossDay(DateTimeOffset::UtcNow().LocalDateTime(), LocalFromUnix(lastTime), couldBackCross);
}
