/*
 * Small value and utility types that share no state with each other: an integer pair, a list of
 * elements paired with an int32_t, a process-wide random generator and date constants.
 */
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Random.h"

namespace Torvel {

struct IntVector2 {
  int32_t x = 0;
  int32_t y = 0;
  std::string ToString() const { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }
  bool operator==(const IntVector2&) const = default;
  int32_t GetHashCode() const {
    // Unsigned arithmetic wraps on overflow, where signed would be undefined; x = 1, y = 2 gives
    // 31 + 2 + 16337 = 16370.
    return static_cast<int32_t>(31u * static_cast<uint32_t>(x) + static_cast<uint32_t>(y) + 16337u);
  }
};

template <class T>
class WeightedList {
 public:
  std::vector<std::pair<T, int32_t>> Elements;
};

class RandomUtil {
 public:
  // Seeded once from the low 32 bits of the local clock's ticks.
  static engine::SystemRandom& s_randomNumberGenerator() {
    // Built on the first call, so the seed depends on when that happens.
    static engine::SystemRandom r(static_cast<int32_t>(static_cast<uint32_t>(engine::DateTime::Now().Ticks())));
    return r;
  }
};

class DateTimeExtensions {
 public:
  static inline const engine::DateTime Epoch{621355968000000000LL, engine::DateTimeKind::Utc};
  static inline bool useServiceTime = true;
};

class AssmeblyPreserveRoot {
 public:
  AssmeblyPreserveRoot() = default;
};

}  // namespace Torvel
