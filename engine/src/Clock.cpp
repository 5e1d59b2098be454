#include "engine/Clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {
std::shared_ptr<Clock>& CurrentClock() {
  static std::shared_ptr<Clock> c;
  return c;
}
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
}  // namespace

Clock& Clock::Current() {
  auto& c = CurrentClock();
  if (!c) c = std::make_shared<RealClock>();
  return *c;
}

void Clock::SetCurrent(std::shared_ptr<Clock> clock) {
  CurrentClock() = std::move(clock);
}

RealClock::RealClock() {
  start_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DateTime RealClock::UtcNow() const {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ticks = std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10 + kUnixEpochTicks;
  return DateTime(ticks + shiftTicks_, DateTimeKind::Utc);
}

void RealClock::StartAt(DateTime utc) {
  shiftTicks_ = 0;
  shiftTicks_ = utc.Ticks() - UtcNow().Ticks();
}

int32_t RealClock::UtcOffsetMinutes() const {
  // A device set to another date keeps the zone's rule of that date.
  if (shiftTicks_ != 0) return UtcOffsetMinutesAt(UtcNow().Ticks());
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

int32_t RealClock::UtcOffsetMinutesAt(int64_t utcTicks) const {
  std::time_t t = static_cast<std::time_t>((utcTicks - kUnixEpochTicks) / TimeSpan::TicksPerSecond);
  std::tm local{};
  if (!localtime_r(&t, &local)) return UtcOffsetMinutes();
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

int32_t Clock::LocalOffsetMinutesAt(int64_t localTicks) const {
  // Guess with the offset at the same ticks read as UTC, then correct once: right everywhere but in
  // the hour a change skips or repeats, where it takes the offset after the change.
  int32_t guess = UtcOffsetMinutesAt(localTicks);
  int32_t off = UtcOffsetMinutesAt(localTicks - guess * TimeSpan::TicksPerMinute);
  return off;
}

double RealClock::Monotonic() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() - start_;
}

VirtualClock::VirtualClock() : utcTicks_(DateTime(2024, 3, 14, 12, 0, 0, DateTimeKind::Utc).Ticks()) {}

}  // namespace engine
