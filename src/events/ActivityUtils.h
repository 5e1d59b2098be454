#pragma once
#include <cstdint>
#include <string>

#include "engine/DateTime.h"

namespace Torvel::Activity {

class ActivityUtils {
 public:
  // The occurrence of a window repeated every `cycle` days that covers `current`: open after its start
  // (exclusive) and before its end (exclusive). At most 10,000 occurrences count; `cycle` below 1 means
  // one window. On failure the outputs are the minimum date.
  static bool TryCalculateActivityDate(engine::DateTimeOffset current, engine::DateTimeOffset configStart,
                                       engine::DateTimeOffset configEnd, int32_t cycle,
                                       engine::DateTimeOffset& startNow, engine::DateTimeOffset& endNow);
  // The same with a notice date moved together with the window; open after the notice (exclusive).
  static bool TryCalculateActivityDate(engine::DateTimeOffset current, engine::DateTimeOffset configNotice,
                                       engine::DateTimeOffset configStart, engine::DateTimeOffset configEnd,
                                       int32_t cycle, engine::DateTimeOffset& noticeNow,
                                       engine::DateTimeOffset& startNow, engine::DateTimeOffset& endNow);

  static constexpr int32_t kMaxOccurrences = 10000;

  // A configured date: the "en" date-with-offset form; a text without offset is UTC.
  static bool TryParseDate(const std::string& text, engine::DateTimeOffset& out);
};

}  // namespace Torvel::Activity
