#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// Number texts in culture "en" whatever the host locale: "." as point, "-" as sign.
struct NumberText {
  // Optional sign, digits only, surrounding white space allowed. Throws FormatException or
  // OverflowException.
  static int64_t ParseInt64(std::string_view s);
  static int32_t ParseInt32(std::string_view s);
  static bool TryParseInt64(std::string_view s, int64_t& out);
  static bool TryParseInt32(std::string_view s, int32_t& out);
  // Sign, digits with group separators ("1,000.5"), point, fraction and exponent, or "NaN",
  // "Infinity", "-Infinity"; surrounding white space allowed. A value beyond the double range raises
  // OverflowException; one too small to hold reads as 0.
  static double ParseDouble(std::string_view s);
  static bool TryParseDouble(std::string_view s, double& out);
  static float ParseFloat(std::string_view s);
  static bool TryParseFloat(std::string_view s, float& out);

  // The general text form of a double: shortest text that reads back to the same value, with an
  // exponent ("1E+20", "1E-05") below 1e-4 and from 1e15. Negative zero is "0".
  static std::string FormatDouble(double v);
  // A float's general form: 7 significant digits, exponent below 1e-4 and from 1e7 ("1.234568E+07").
  static std::string FormatFloat(float v);
  // The "N<decimals>" form of a float: its 7-digit value rounded half away from zero, with group
  // separators ("1,234.57").
  static std::string FormatFloatFixed(float v, int decimals);
  static std::string FormatInt(int64_t v);

  // Nearest integer, halves to the even neighbour; OverflowException outside the range.
  static int64_t ToInt64(double v);
  static int32_t ToInt32(double v);
  static int16_t ToInt16(double v);
  static int32_t ToInt32(int64_t v);
  static int16_t ToInt16(int64_t v);

  static bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  static std::string_view Trim(std::string_view s);
};

}  // namespace core
