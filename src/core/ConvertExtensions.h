#pragma once
#include <optional>
#include <string>
#include <type_traits>

#include "core/LogUtils.h"
#include "core/NumberText.h"

namespace Torvel {

class ConvertExtensions {
 public:
  // The text read as a double in culture "en"; the default when it is missing or does not parse.
  static double Double(const std::optional<std::string>& obj, double defaultValue) {
    if (!obj) return defaultValue;
    try {
      double v = 0;
      return core::NumberText::TryParseDouble(*obj, v) ? v : defaultValue;
    } catch (const std::exception& e) {
      LogUtils::ErrorMessage(e, "Error in double(). Trying to convert:\n\n   " + *obj);
      return defaultValue;
    }
  }
  static double Double(const std::string& obj, double defaultValue) {
    return Double(std::optional<std::string>(obj), defaultValue);
  }
  static double Double(const char* obj, double defaultValue) {
    return obj ? Double(std::optional<std::string>(obj), defaultValue) : defaultValue;
  }
  template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
  static double Double(T obj, double) {
    return static_cast<double>(obj);
  }
};

}  // namespace Torvel
