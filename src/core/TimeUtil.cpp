/*
 * Converts between date-times and seconds or milliseconds counted from UTC_BASE, and works out day
 * bounds and the zone offset. Nothing is stored; the current time and offset are read anew on each
 * call.
 */
#include "core/TimeUtil.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"

namespace Sorvex::Utils {

using engine::DateTime;
using engine::TimeSpan;

double TimeUtil::GetUTCTimestamp() {
  return (DateTime::UtcNow() - UTC_BASE).TotalSeconds();
}

double TimeUtil::GetUTCTimestamp(const DateTime& dt) {
  DateTime utc = dt.Kind() == engine::DateTimeKind::Utc
                     ? dt
                     : DateTime::SpecifyKind(dt, engine::DateTimeKind::Local).ToUniversalTime();
  return (utc - UTC_BASE).TotalSeconds();
}

int64_t TimeUtil::GetUTCTimestamp(bool second) {
  TimeSpan span = DateTime::UtcNow() - UTC_BASE;
  double v = second ? span.TotalSeconds() : span.TotalMilliseconds();
  return static_cast<int64_t>(std::nearbyint(v));
}

DateTime TimeUtil::FromUTCTimestamp(double timestamp) {
  // Rounds to whole milliseconds before going to ticks: 1.2346 becomes 1235 ms.
  double ms = std::round(timestamp * 1000.0);  // halves away from zero
  return DateTime(UTC_BASE.Ticks() + static_cast<int64_t>(ms) * TimeSpan::TicksPerMillisecond,
                  engine::DateTimeKind::Utc);
}

DateTime TimeUtil::GetDayStart(const DateTime& dt) {
  return dt.Date();
}

DateTime TimeUtil::GetDayEnd(const DateTime& dt) {
  // The last whole second of the day, so 23:59:59.5 lies after it although IsDayEnd accepts that
  // time.
  return DateTime(dt.Date().Ticks() + TimeSpan(23, 59, 59).Ticks(), dt.Kind());
}

bool TimeUtil::IsDayEnd(const DateTime& dt) {
  return dt.Hour() == 23 && dt.Minute() == 59 && dt.Second() == 59;
}

int32_t TimeUtil::GetLocalTimeZone() {
  // Integer division drops the minutes: 330 gives 5, -210 gives -3.
  return engine::Clock::Current().UtcOffsetMinutes() / 60;
}

int32_t TimeUtil::GetLocalTimeZoneSeconds() {
  return engine::Clock::Current().UtcOffsetMinutes() * 60;
}

int64_t TimeUtil::GetFixUTCTimestamp(int64_t checkTime, bool second) {
  // A checkTime in the future is cut to now. It must be in the unit that second selects.
  return std::min(GetUTCTimestamp(second), checkTime);
}

}  // namespace Sorvex::Utils
