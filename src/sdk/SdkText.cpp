#include "sdk/SdkText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "core/NumberText.h"

namespace Torvel {

namespace {

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

template <class T>
bool ParseInteger(std::string_view text, T& out) {
  std::string_view t = Trim(text);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t.front()))) return false;
  // Read the magnitude unsigned so the most negative value still fits.
  using U = std::make_unsigned_t<T>;
  U mag = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), mag);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  const U limit =
      negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1u : static_cast<U>(std::numeric_limits<T>::max());
  if (mag > limit) return false;
  out = negative ? static_cast<T>(~mag + 1u) : static_cast<T>(mag);
  return true;
}

}  // namespace

bool SdkText::ParseInt32(std::string_view text, int32_t& out) {
  return ParseInteger(text, out);
}
bool SdkText::ParseInt64(std::string_view text, int64_t& out) {
  return ParseInteger(text, out);
}

bool SdkText::ParseBool(std::string_view text, bool& out) {
  std::string_view t = Trim(text);
  auto same = [&](std::string_view word) {
    if (t.size() != word.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(t[i])) != word[i]) return false;
    return true;
  };
  if (same("true")) {
    out = true;
    return true;
  }
  if (same("false")) {
    out = false;
    return true;
  }
  return false;
}

bool SdkText::ParseFloat(std::string_view text, float& out) {
  std::string_view t = Trim(text);
  // "∞" is what older builds wrote, still read.
  if (t == "\xE2\x88\x9E" || t == "+\xE2\x88\x9E") {
    out = INFINITY;
    return true;
  }
  if (t == "-\xE2\x88\x9E") {
    out = -INFINITY;
    return true;
  }
  // Otherwise read as the platform reads a float: group separators, exponents, a value too small to
  // hold as 0.
  float v = 0;
  if (!core::NumberText::TryParseFloat(t, v)) return false;
  out = v;
  return true;
}

// Written as the platform writes a float (7 significant digits, "1.234568E+07"), as core's number
// texts are; "Infinity" rather than the symbol, and no negative zero.
std::string SdkText::FloatToText(float v) {
  return core::NumberText::FormatFloat(v);
}

std::vector<std::string> SdkText::Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
}

std::vector<std::string> SdkText::SplitFirst(std::string_view text, char sep, size_t count) {
  std::vector<std::string> out;
  size_t start = 0;
  while (count == 0 || out.size() + 1 < count) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) break;
    out.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
  out.emplace_back(text.substr(start));
  return out;
}

}  // namespace Torvel
