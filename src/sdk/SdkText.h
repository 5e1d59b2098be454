#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Torvel {

// Text conversions shared by the listener and the stores: integers as the native side writes them,
// bools as "True"/"False" and floats as their shortest decimal text.
struct SdkText {
  // Decimal integer of exactly this width: optional sign, white space around it allowed.
  static bool ParseInt32(std::string_view text, int32_t& out);
  static bool ParseInt64(std::string_view text, int64_t& out);
  // "True" or "False" in any letter case, white space around it allowed.
  static bool ParseBool(std::string_view text, bool& out);
  // A single-precision number in "en" form ("2.5", "-1E+20", "1e-05").
  static bool ParseFloat(std::string_view text, float& out);
  // Shortest text that reads back as the same float, with "." as decimal point.
  static std::string FloatToText(float v);
  // Every separator counts; an empty text gives one empty field.
  static std::vector<std::string> Split(std::string_view text, char sep);
  // At most `count` fields: the last one keeps the rest of the text, separators included.
  static std::vector<std::string> SplitFirst(std::string_view text, char sep, size_t count);
};

}  // namespace Torvel
