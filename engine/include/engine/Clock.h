#pragma once
#include <functional>
#include <memory>

#include "engine/DateTime.h"

namespace engine {

// The device clock: wall time, time zone and a monotonic counter. Real in the game, virtual in tests
// and in --virtual-time runs, where time moves only when told to.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime UtcNow() const = 0;
  // Offset of the local time zone from UTC at the current instant, in minutes.
  virtual int32_t UtcOffsetMinutes() const = 0;
  // Offset in force at a UTC instant (summer time differs from winter time); the current one unless
  // the clock knows its zone's rules.
  virtual int32_t UtcOffsetMinutesAt(int64_t utcTicks) const {
    (void)utcTicks;
    return UtcOffsetMinutes();
  }
  // Offset in force at a local wall time: the one whose UTC instant maps back to it.
  int32_t LocalOffsetMinutesAt(int64_t localTicks) const;
  // Seconds since the clock started; never goes back.
  virtual double Monotonic() const = 0;
  DateTime Now() const {
    return DateTime(UtcNow().Ticks() + UtcOffsetMinutes() * TimeSpan::TicksPerMinute, DateTimeKind::Local);
  }

  static Clock& Current();
  static void SetCurrent(std::shared_ptr<Clock> clock);
};

class RealClock : public Clock {
 public:
  RealClock();
  DateTime UtcNow() const override;
  int32_t UtcOffsetMinutes() const override;
  int32_t UtcOffsetMinutesAt(int64_t utcTicks) const override;
  double Monotonic() const override;
  // Runs from the given instant on at the real pace, as a device whose date was set by hand.
  void StartAt(DateTime utc);

 private:
  double start_;
  int64_t shiftTicks_ = 0;
};

class VirtualClock : public Clock {
 public:
  // Starts at 2024-03-14 12:00:00 UTC in the UTC zone unless set otherwise.
  VirtualClock();
  DateTime UtcNow() const override { return DateTime(utcTicks_, DateTimeKind::Utc); }
  int32_t UtcOffsetMinutes() const override { return UtcOffsetMinutesAt(utcTicks_); }
  double Monotonic() const override { return static_cast<double>(monoTicks_) / TimeSpan::TicksPerSecond; }

  void SetUtcNow(DateTime utc) { utcTicks_ = utc.Ticks(); }
  // Moves the wall clock only, as a player changing the device time does.
  void ShiftWallClock(TimeSpan delta) { utcTicks_ += delta.Ticks(); }
  void SetUtcOffsetMinutes(int32_t minutes) { offsetMinutes_ = minutes; }
  // A zone with rules: the offset in force at each UTC instant (ticks). Unset: the fixed offset.
  void SetUtcOffsetRule(std::function<int32_t(int64_t utcTicks)> rule) { offsetRule_ = std::move(rule); }
  int32_t UtcOffsetMinutesAt(int64_t utcTicks) const override {
    return offsetRule_ ? offsetRule_(utcTicks) : offsetMinutes_;
  }
  void Advance(double seconds) { AdvanceTicks(static_cast<int64_t>(seconds * TimeSpan::TicksPerSecond)); }
  void AdvanceMilliseconds(int64_t ms) { AdvanceTicks(ms * TimeSpan::TicksPerMillisecond); }
  void AdvanceTicks(int64_t ticks) {
    utcTicks_ += ticks;
    monoTicks_ += ticks;
  }

 private:
  int64_t utcTicks_;
  int64_t monoTicks_ = 0;
  int32_t offsetMinutes_ = 0;
  std::function<int32_t(int64_t)> offsetRule_;
};

}  // namespace engine
