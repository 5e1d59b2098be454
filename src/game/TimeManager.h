#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/SingletonMono.h"
#include "engine/DateTime.h"

// The game's clock: device UTC, server-corrected UTC, the next UTC midnight, and the local game day
// (which starts at 03:00) with its day-change notice.
class TimeManager : public SingletonMono<TimeManager> {
 public:
  static inline int32_t HourOfCossDay = 3;
  static inline const std::string LocalCrossDayEvent = "TimeManagerLocalCrossDayEvent";

  float checkInterval = 5;
  float _lastTime = 0;
  int64_t _lastLocalRefreshTime = 0;

  void Awake() override;
  void Update() override;
  // The per-frame day check with an explicit frame time (what Update runs).
  void Tick(float deltaTime);

  static engine::DateTimeOffset UtcNow();
  static engine::DateTimeOffset ServerUtcNow();
  static bool IsGetServerUtcSuccess();
  // Runs successedCB once server time is known, failedCB when asking for it failed.
  static void TryExcuteWithServerUtc(std::function<void()> successedCB, std::function<void()> failedCB,
                                     int32_t waitMilliSecond = 0);

  static engine::DateTimeOffset TomorrowUtc();
  static engine::TimeSpan GetTomorrowRefreshTimeSpan();

  // Day test on local date-times: days are counted as true calendar days, each shifted to start at
  // `hourOfCossDay`, so a year end (leap years included) is a day change like any other.
  static bool IsCrossDay(const engine::DateTime& currDate, const engine::DateTime& lastDate, int32_t hourOfCossDay,
                         bool couldBackCross);
  static bool IsCrossDay(const engine::DateTime& currDate, const engine::DateTime& lastDate, bool couldBackCross);
  static bool IsCrossDay(int64_t currUnixSeconds, int64_t lastUnixSeconds, bool couldBackCross);
  static bool IsCrossDayLocal(int64_t lastTime, bool couldBackCross);
  static int64_t DayIndex(const engine::DateTime& d, int32_t hourOfCossDay);

  // Replaces the timer service's server time (tests); unset entries use the timer service.
  struct ServerTimeSource {
    std::function<engine::DateTimeOffset()> serverUtcNow;
    std::function<bool()> isGetServerUtcSuccess;
    std::function<void(std::function<void()>, std::function<void()>)> tryExcuteWithServerUtc;
  };
  static ServerTimeSource& serverTime();

 private:
  static engine::DateTime LocalFromUnix(int64_t unixSeconds);
};
