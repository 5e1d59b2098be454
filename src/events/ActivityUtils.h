#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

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

  // A 32-bit member of a configuration or record: a whole number in range, else an exception (so
  // the text reads as unreadable instead of being cut to some other number).
  template <class Json>
  static int32_t Int32(const Json& v) {
    if (v.is_number_integer()) {
      if (v.is_number_unsigned()) {
        auto u = v.template get<uint64_t>();
        if (u <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(u);
      } else {
        auto i = v.template get<int64_t>();
        if (i >= INT32_MIN && i <= INT32_MAX) return static_cast<int32_t>(i);
      }
    } else if (v.is_number_float()) {
      double d = v.template get<double>();
      if (d >= INT32_MIN && d <= INT32_MAX && d == static_cast<double>(static_cast<int64_t>(d)))
        return static_cast<int32_t>(d);
    }
    throw std::out_of_range("not a 32-bit whole number: " + v.dump());
  }
  template <class Json>
  static int32_t Int32Or(const Json& o, const char* name, int32_t fallback) {
    auto it = o.find(name);
    return it == o.end() ? fallback : Int32(*it);
  }
};

}  // namespace Torvel::Activity
