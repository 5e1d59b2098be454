/*
 * Converts numbers to text and back, and narrows them with range checks. Two scanners, Int64Of and
 * DoubleOf, do the reading and report Ok, Format or Overflow; the Parse methods turn a failure
 * into an exception, the TryParse methods into false with the output left untouched. For doubles
 * and floats, the writers take decimal digits from to_chars and then place the point, the zeros
 * and the exponent themselves.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Exceptions.h"

namespace core {

namespace {
const char* kInt64Overflow = "Value was either too large or too small for an Int64.";
const char* kInt32Overflow = "Value was either too large or too small for an Int32.";
const char* kInt16Overflow = "Value was either too large or too small for an Int16.";
const char* kDoubleOverflow = "Value was either too large or too small for a Double.";
const char* kSingleOverflow = "Value was either too large or too small for a Single.";

enum class R { Ok, Format, Overflow };

// Writes out only on Ok. The magnitude is gathered unsigned, because 9223372036854775808, the size
// of the lowest Int64, does not fit a signed one.
R Int64Of(std::string_view s, int64_t& out) {
  s = NumberText::Trim(s);
  if (s.empty()) return R::Format;
  bool neg = false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return R::Format;
  uint64_t mag = 0;
  // Overflow is remembered, not returned at once, so that a bad character further on still wins:
  // "99999999999999999999x" is a format error.
  bool over = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return R::Format;
    if (!over) {
      // Stops before mag * 10 + 9 could wrap 64 bits. The test after it applies the real limit,
      // which is one higher behind a minus sign.
      if (mag > (UINT64_MAX - 9) / 10)
        over = true;
      else
        mag = mag * 10 + static_cast<uint64_t>(c - '0');
      if (mag > static_cast<uint64_t>(INT64_MAX) + (neg ? 1 : 0)) over = true;
    }
  }
  if (over) return R::Overflow;
  // Unsigned subtraction wraps to the right bit pattern even for the lowest Int64, where negating
  // a signed value would overflow.
  out = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
  return R::Ok;
}

// Works in stages: the named values, removal of commas, a check of the whole shape, then
// from_chars for the value. out is written only on Ok.
R DoubleOf(std::string_view s, double& out) {
  s = NumberText::Trim(s);
  // The culture's symbols, as the float writer spells them.
  if (s == "NaN") {
    out = std::numeric_limits<double>::quiet_NaN();
    return R::Ok;
  }
  if (s == "Infinity") {
    out = std::numeric_limits<double>::infinity();
    return R::Ok;
  }
  if (s == "-Infinity") {
    out = -std::numeric_limits<double>::infinity();
    return R::Ok;
  }
  // Group separators are allowed among the whole digits ("1,000.5"), once a digit has been seen.
  std::string ungrouped;
  if (s.find(',') != std::string_view::npos) {
    bool digit = false, inWhole = true;
    for (char c : s) {
      if (c == ',') {
        // ",5" fails for want of a digit before the comma, and "1.5,0" because the point ended the
        // whole part. Group sizes are not checked, so "1,0,00" reads as 1000.
        if (!inWhole || !digit) return R::Format;
        continue;
      }
      if (c >= '0' && c <= '9')
        digit = true;
      else if (c != '-' && c != '+')
        inWhole = false;
      ungrouped += c;
    }
    // s now views ungrouped, which is why that string is declared outside this block.
    s = ungrouped;
  }
  size_t i = 0;
  bool neg = false;
  // The sign is taken off here because from_chars refuses a leading plus; it is put back on the
  // result.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  std::string_view body = s.substr(i);
  // Validate the shape ourselves: from_chars also takes words such as "inf" and "nan".
  size_t j = 0, intDigits = 0, fracDigits = 0, leadZeros = 0, fracLeadZeros = 0;
  bool seenNonZero = false;
  while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
    if (body[j] != '0') seenNonZero = true;
    if (!seenNonZero) ++leadZeros;
    ++j, ++intDigits;
  }
  if (j < body.size() && body[j] == '.') {
    ++j;
    bool nonZero = false;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
      if (body[j] != '0') nonZero = true;
      if (!nonZero) ++fracLeadZeros;
      ++j, ++fracDigits;
    }
  }
  // "5." and ".5" pass, a lone "." does not.
  if (intDigits + fracDigits == 0) return R::Format;
  int64_t exp = 0;
  if (j < body.size() && (body[j] == 'e' || body[j] == 'E')) {
    ++j;
    bool eneg = false;
    if (j < body.size() && (body[j] == '-' || body[j] == '+')) {
      eneg = body[j] == '-';
      ++j;
    }
    size_t start = j;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') {
      // The cap keeps exp below 1000000 however many digits follow. from_chars reads the exponent
      // from the text itself, so the capped value matters only for the range test below.
      if (exp < 100000) exp = exp * 10 + (body[j] - '0');
      ++j;
    }
    if (j == start) return R::Format;
    if (eneg) exp = -exp;
  }
  if (j != body.size()) return R::Format;
  double v = 0;
  auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Which end of the range: the decimal magnitude of the first significant digit.
    int64_t intSig = static_cast<int64_t>(intDigits - leadZeros);
    // "1e400" has one significant whole digit, so mag is 401 and it overflows. "0.001e-400" has
    // none and two zeros after the point, so mag is -402 and the value becomes 0 without an error.
    int64_t mag = intSig > 0 ? intSig + exp : exp - static_cast<int64_t>(fracLeadZeros);
    if (mag > 0) return R::Overflow;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return R::Format;
  }
  if (std::isinf(v)) return R::Overflow;
  // "-0" yields negative zero.
  out = neg ? -v : v;
  return R::Ok;
}

// Lays out digits in fixed form for exponents from -4 up to maxFixedExp - 1, and otherwise in E
// form with at least two exponent digits, as in "1.5E+20".
std::string Shape(const char* buf, size_t n, bool isNeg, int maxFixedExp = 15) {
  // buf holds "d[.ddd]e[+-]xx" from to_chars scientific.
  std::string digits;
  size_t k = 0;
  for (; k < n && buf[k] != 'e'; ++k)
    if (buf[k] != '.') digits += buf[k];
  int exp = 0;
  // from_chars does not accept a plus, so it is stepped over.
  std::from_chars(buf + k + 1 + (buf[k + 1] == '+' ? 1 : 0), buf + n, exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = isNeg ? "-" : "";
  if (exp < -4 || exp >= maxFixedExp) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (exp < 0) {
    // With digits "15" and exponent -3, two zeros follow the point: "0.0015".
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else {
    // With exponent 2 the whole part takes three digits: "15" is padded to "150", and "12345" is
    // split into "123.45".
    size_t intLen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out += digits;
      out.append(intLen - digits.size(), '0');
    } else {
      out.append(digits, 0, intLen);
      out += '.';
      out.append(digits, intLen, std::string::npos);
    }
  }
  return out;
}
// The first seven significant digits of |v|, rounded half away from zero on its exact value; `exp`
// is the power of ten of the first digit.
std::string SevenDigits(float v, int& exp) {
  // Widening a float to double is exact, and the 60-digit form takes at most 66 characters.
  char buf[128];
  // 60 digits settle the rounding: a float's exact tail is either zero or far above 1e-50 of it.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(v)), std::chars_format::scientific, 60);
  std::string digits;
  size_t k = 0, n = static_cast<size_t>(r.ptr - buf);
  for (; k < n && buf[k] != 'e'; ++k)
    if (buf[k] != '.') digits += buf[k];
  std::from_chars(buf + k + 1 + (buf[k + 1] == '+' ? 1 : 0), buf + n, exp);
  // Index 7 is the eighth digit, the first one dropped. On digits alone, a five or more there
  // means at least half.
  bool up = digits[7] >= '5';
  digits.resize(7);
  if (up) {
    int i = 6;
    for (; i >= 0; --i) {
      if (digits[static_cast<size_t>(i)] == '9')
        digits[static_cast<size_t>(i)] = '0';
      else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran through seven nines: "9999999" followed by a 6 becomes "1000000" with the
    // exponent one higher.
    if (i < 0) {
      digits = "1000000";
      ++exp;
    }
  }
  return digits;
}
}  // namespace

std::string_view NumberText::Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

int64_t NumberText::ParseInt64(std::string_view s) {
  int64_t v = 0;
  switch (Int64Of(s, v)) {
    case R::Ok:
      return v;
    case R::Format:
      throw FormatException();
    default:
      throw OverflowException(kInt64Overflow);
  }
}
int32_t NumberText::ParseInt32(std::string_view s) {
  int64_t v = 0;
  switch (Int64Of(s, v)) {
    case R::Ok:
      break;
    case R::Format:
      throw FormatException();
    default:
      // Text too large even for Int64 gets the Int32 message too, so the caller sees one kind of
      // error for the range.
      throw OverflowException(kInt32Overflow);
  }
  return ToInt32(v);
}
bool NumberText::TryParseInt64(std::string_view s, int64_t& out) {
  int64_t v = 0;
  if (Int64Of(s, v) != R::Ok) return false;
  out = v;
  return true;
}
bool NumberText::TryParseInt32(std::string_view s, int32_t& out) {
  int64_t v = 0;
  // "3000000000" scans well as 64 bits, so the narrower range needs its own test.
  if (Int64Of(s, v) != R::Ok || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}
double NumberText::ParseDouble(std::string_view s) {
  double v = 0;
  switch (DoubleOf(s, v)) {
    case R::Ok:
      return v;
    case R::Format:
      throw FormatException();
    default:
      throw OverflowException(kDoubleOverflow);
  }
}
bool NumberText::TryParseDouble(std::string_view s, double& out) {
  double v = 0;
  if (DoubleOf(s, v) != R::Ok) return false;
  out = v;
  return true;
}
float NumberText::ParseFloat(std::string_view s) {
  double d = ParseDouble(s);
  float f = static_cast<float>(d);
  // A finite double that turns infinite as a float, such as 1e39, is an overflow; the text
  // "Infinity" was infinite already and passes.
  if (std::isinf(f) && !std::isinf(d)) throw OverflowException(kSingleOverflow);
  return f;
}
bool NumberText::TryParseFloat(std::string_view s, float& out) {
  double d = 0;
  if (!TryParseDouble(s, d)) return false;
  float f = static_cast<float>(d);
  if (std::isinf(f) && !std::isinf(d)) return false;
  out = f;
  return true;
}

// Doubles keep the shortest text that reads back exactly; the platform's 15-digit form can lose a
// value, and saved numbers must survive a round trip.
std::string NumberText::FormatDouble(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  // Negative zero equals 0 as well, so it prints without a sign.
  if (v == 0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  // The digits were made from the absolute value, so the sign travels separately. The default
  // limit prints 1e15 as "1E+15".
  return Shape(buf, static_cast<size_t>(r.ptr - buf), v < 0);
}
// A float prints as the platform prints one: 7 significant digits, halves away from zero, with an
// exponent from 1E+07 up and below 1E-04. Unlike doubles this text may not read back exactly.
std::string NumberText::FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0) return "0";
  int exp = 0;
  std::string digits = SevenDigits(v, exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Rebuilds the scientific text that Shape reads. For 0.1f the seven digits are "1000000" with
  // exponent -1, which trims to "1e-1" and prints as "0.1".
  std::string sci = digits.substr(0, 1);
  if (digits.size() > 1) sci += "." + digits.substr(1);
  char e[16];
  std::snprintf(e, sizeof e, "e%+d", exp);
  sci += e;
  // The limit of 7 sends 16777216 to E form: its digits round to 1677722, giving "1.677722E+07".
  return Shape(sci.c_str(), sci.size(), v < 0, 7);
}

std::string NumberText::FormatFloatFixed(float v, int decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  // A negative count is treated as 0, which also leaves out the point.
  if (decimals < 0) decimals = 0;
  std::string whole = "0", frac(static_cast<size_t>(decimals), '0');
  bool neg = false;
  if (v != 0) {
    int exp = 0;
    std::string digits = SevenDigits(v, exp);
    // Place the seven digits, then round to `decimals` places, halves away from zero.
    std::string all;
    int point;  // digits before the point in `all`
    if (exp >= 0) {
      all = digits;
      // Places beyond the seven digits are filled with zeros, so 16777216 with no decimals prints
      // as "16,777,220".
      if (static_cast<int>(all.size()) < exp + 1) all.append(static_cast<size_t>(exp + 1) - all.size(), '0');
      point = exp + 1;
    } else {
      // For 0.05 this gives "005000000" with the point after the first zero.
      all = "0" + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
      point = 1;
    }
    size_t keep = static_cast<size_t>(point + decimals);
    // Makes sure the digit that decides the rounding exists.
    if (all.size() < keep + 1) all.append(keep + 1 - all.size(), '0');
    // This second rounding sees the seven digits, not the exact value: 0.35f is slightly below
    // 0.35, but its digits are "3500000", so one decimal gives "0.4".
    bool up = all[keep] >= '5';
    all.resize(keep);
    if (up) {
      int k = static_cast<int>(keep) - 1;
      for (; k >= 0; --k) {
        if (all[static_cast<size_t>(k)] == '9')
          all[static_cast<size_t>(k)] = '0';
        else {
          ++all[static_cast<size_t>(k)];
          break;
        }
      }
      // The carry left the front: 9.96 to one decimal turns "99" into "00", then "100" with the
      // point moved, so "10.0".
      if (k < 0) {
        all.insert(all.begin(), '1');
        ++point;
      }
    }
    whole = all.substr(0, static_cast<size_t>(point));
    frac = all.substr(static_cast<size_t>(point));
    size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? "0" : whole.substr(nz);
    // The sign is kept only if a nonzero digit survives: -0.04 to one decimal prints as "0.0".
    neg = v < 0 && (whole != "0" || frac.find_first_not_of('0') != std::string::npos);
  }
  // Group separators of culture "en".
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<size_t>(i), ",");
  std::string out = neg ? "-" : "";
  out += whole;
  if (decimals > 0) out += "." + frac;
  return out;
}
std::string NumberText::FormatInt(int64_t v) {
  // The longest value, the lowest Int64, takes 20 characters. to_chars writes no terminator, so
  // the string is built from the pointer range.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

int64_t NumberText::ToInt64(double v) {
  double r = std::nearbyint(v);  // default rounding: halves to even
  // The upper bound is exclusive because the highest Int64 has no exact double; the nearest is
  // 2^63, already out of range. Writing the test in negated form makes NaN throw as well.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw OverflowException(kInt64Overflow);
  return static_cast<int64_t>(r);
}
int32_t NumberText::ToInt32(double v) {
  double r = std::nearbyint(v);
  // The range is tested after rounding: 2147483647.4 passes, while 2147483647.5 rounds up and
  // throws.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw OverflowException(kInt32Overflow);
  return static_cast<int32_t>(r);
}
int16_t NumberText::ToInt16(double v) {
  double r = std::nearbyint(v);
  // Halves go to even, so -32768.5 becomes -32768 and passes, but 32767.5 becomes 32768 and
  // throws.
  if (!(r >= -32768.0 && r <= 32767.0)) throw OverflowException(kInt16Overflow);
  return static_cast<int16_t>(r);
}
int32_t NumberText::ToInt32(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw OverflowException(kInt32Overflow);
  return static_cast<int32_t>(v);
}
int16_t NumberText::ToInt16(int64_t v) {
  if (v < INT16_MIN || v > INT16_MAX) throw OverflowException(kInt16Overflow);
  return static_cast<int16_t>(v);
}

}  // namespace core
