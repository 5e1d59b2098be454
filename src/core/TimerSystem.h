#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Event.h"

namespace Torvel::Timer {

class TimerBase {
 public:
  TimerBase();
  virtual ~TimerBase() = default;
  virtual bool IsFinish() const = 0;
  virtual void OnUpdate(float) {}
  virtual void OnFinish() {
    if (finishCB) finishCB();
  }

  std::string TimerID;
  std::function<void()> finishCB;
};

// Seconds counted down by the frame time.
class Timer_CountDown : public TimerBase {
 public:
  explicit Timer_CountDown(float interval) : Interval(interval), remaim(interval) {}
  bool IsFinish() const override { return remaim <= 0; }
  void OnUpdate(float delta) override { remaim -= delta; }
  float Interval;
  float remaim;
};

// Done once server time reaches the instant.
class Timer_DeadTime : public TimerBase {
 public:
  explicit Timer_DeadTime(engine::DateTimeOffset deadTime) : DeadTime(deadTime) {}
  bool IsFinish() const override;
  engine::DateTimeOffset DeadTime;
};

// The process-wide clock service: once-per-second events, the next-day event, countdown and
// deadline timers, and server time (the device UTC at the first request, advanced by the
// monotonic clock, so later changes of the device clock do not move it).
class TimerSystem : public engine::MonoBehaviour {
 public:
  using TimerPtr = std::shared_ptr<TimerBase>;

  static TimerSystem* Instance();

  void InitSystem();
  engine::Event<> OnFixedUpdatePerSecond;
  engine::Event<> OnUpdatePerSecond;
  engine::Event<> OnLateUpdatePerSecond;
  engine::Event<> RefreshOnNextDay;

  static std::shared_ptr<Timer_DeadTime> AddTimer(engine::DateTimeOffset deadTime, std::function<void()> finishCB);
  static std::shared_ptr<Timer_CountDown> AddTimer(float interval, std::function<void()> finishCB);
  static bool RemoveTimer(const std::string& timerID);
  static bool RemoveTimer(const TimerPtr& timer);
  static void RemoveAllTimer();
  static std::string GenerateUniqueID();

  static engine::DateTimeOffset UtcNow();
  static engine::DateTimeOffset ServerUtcNow();
  static bool IsGetServerUtcSuccess();
  static void set_IsGetServerUtcSuccess(bool v);
  static void TryExcuteWithServerUtc(std::function<void()> successedCB, std::function<void()> failedCB);
  static void Function_GetServerUtc(std::function<void()> successedCB, std::function<void()> failedCB);
  static void RequestTime();
  static void ParseServerUtc(const std::string& text);

  // Read-outs for tests and tools.
  static size_t activeTimerCount();
  static size_t pendingTimerCount();
  static int32_t retryCount();
  static bool inRetry();
  bool isInit() const { return isInit_; }
  engine::DateTime initDate() const { return initDate_; }

  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // The after-update pass with an explicit frame time (what LateUpdate runs).
  void AfterUpdate(float delta);

 private:
  static void StartRetry();
  void TickRetry();

  bool isInit_ = false;
  engine::DateTime initDate_;
  float fixedUpdatePerSecTimer = 0;
  float updatePerSecTimer = 0;
  float lateUpdatePerSecTimer = 0;
};

}  // namespace Torvel::Timer
