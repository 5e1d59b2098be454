#pragma once
#include <cstdint>

#include "engine/DateTime.h"

namespace Sorvex::Utils {

// Unix-style UTC timestamps, day bounds and the local time-zone offset.
class TimeUtil {
 public:
  static inline const engine::DateTime UTC_BASE{621355968000000000LL, engine::DateTimeKind::Utc};

  static double GetUTCTimestamp();
  // A local or unspecified date-time is read as local time.
  static double GetUTCTimestamp(const engine::DateTime& dt);
  // Whole seconds or milliseconds, to the nearest with ties to even.
  static int64_t GetUTCTimestamp(bool second);
  static engine::DateTime FromUTCTimestamp(double timestamp);
  static engine::DateTime GetDayStart(const engine::DateTime& dt);
  static engine::DateTime GetDayEnd(const engine::DateTime& dt);
  static bool IsDayEnd(const engine::DateTime& dt);
  // Hours of the device's UTC offset, truncated toward zero.
  static int32_t GetLocalTimeZone();
  // The whole offset in seconds, minutes included (+05:30 is 19800).
  static int32_t GetLocalTimeZoneSeconds();
  static int64_t GetFixUTCTimestamp(int64_t checkTime, bool second);
};

}  // namespace Sorvex::Utils
