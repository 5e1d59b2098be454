/*
 * Pins the exact text NumberText writes for doubles and floats and what its lenient parser
 * accepts. Doubles keep every digit needed to read back the same value, whereas floats are cut to
 * seven significant digits, and the fixed form rounds from that shorter value.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/JsonConverters.h"
#include "core/NumberText.h"

using core::NumberText;

namespace {

TEST(NumberTextTest, DoublesWriteTheShortestExactTextWithThePlatformsExponentRange) {
  struct C {
    double v;
    const char* text;
  };
  // Exponent form starts below 0.0001 and at 1e15, with at least two exponent digits. Negative
  // zero loses its sign, yet passes the round trip because -0.0 == 0.0.
  const C cases[] = {
      {0.0001, "0.0001"},    {0.00001, "1E-05"},
      {0.000015, "1.5E-05"}, {9.9999e-05, "9.9999E-05"},
      {-0.00001, "-1E-05"},  {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},       {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText::FormatDouble(c.v), c.text);
    EXPECT_EQ(NumberText::ParseDouble(NumberText::FormatDouble(c.v)), c.v) << c.text;
  }
}

TEST(NumberTextTest, FloatsWriteSevenSignificantDigits) {
  struct C {
    float v;
    const char* text;
  };
  // Eight digits are too many, so 12345678 becomes 1.234568E+07, while 1234567 stays plain. Both
  // halves are exact in a float; rounding to even would give 1234568 for each.
  const C cases[] = {
      {1.0f / 3.0f, "0.3333333"},
      {12345678.0f, "1.234568E+07"},
      {1234567.0f, "1234567"},
      {9999999.0f, "9999999"},
      {1234567.5f, "1234568"},  // halves away from zero
      {1234568.5f, "1234569"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {0.1f, "0.1"},
      {0.00001f, "1E-05"},
      {1.5e-5f, "1.5E-05"},
      {0.0001f, "0.0001"},
      {-2.5f, "-2.5"},
      {100.0f, "100"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText::FormatFloat(c.v), c.text) << c.text;
}

TEST(NumberTextTest, LenientParsingOfDoublesAndFloats) {
  struct C {
    const char* text;
    bool ok;
    double v;
  };
  // Commas may group digits before the decimal point, but may not lead, follow the point or sit in
  // the exponent. Too small a number becomes 0, too large a one fails, and Infinity is
  // case-sensitive.
  const C cases[] = {
      {"1,000", true, 1000},
      {"1,000.5", true, 1000.5},
      {"-12,345,678", true, -12345678},
      {" 1e-50 ", true, 1e-50},
      {"1e-400", true, 0},
      {"Infinity", true, INFINITY},
      {"-Infinity", true, -INFINITY},
      {"1.5", true, 1.5},
      {",1", false, 0},
      {"1.000,5", false, 0},
      {"1e5,0", false, 0},
      {"infinity", false, 0},
      {"", false, 0},
      {"1e400", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(NumberText::TryParseDouble(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.v) << c.text;
  }
  double nan = 0;
  ASSERT_TRUE(NumberText::TryParseDouble("NaN", nan));
  // NaN does not equal itself, so it cannot be a row in the table above.
  EXPECT_TRUE(std::isnan(nan));
  // Starts at 1 so that the zero below is known to have been written.
  float f = 1;
  ASSERT_TRUE(NumberText::TryParseFloat("1e-50", f));  // underflow is zero, not an error
  EXPECT_EQ(f, 0.0f);
  EXPECT_FALSE(NumberText::TryParseFloat("1e39", f));  // beyond a float
  // The float converter reads its own infinity back.
  using Torvel::Common::JsonConverter::FloatStringJsonConverter;
  EXPECT_EQ(FloatStringJsonConverter::ReadJson(FloatStringJsonConverter::WriteJson(INFINITY)), INFINITY);
}

TEST(NumberTextTest, FixedFormRoundsTheSevenDigitValueHalfAwayFromZero) {
  struct C {
    float v;
    int decimals;
    const char* text;
  };
  // 1.005f is stored slightly below 1.005 and would round to 1.00 directly; its seven-digit text
  // 1.005 gives 1.01. For the same reason 12345678 shows as 12,345,680.0. A negative value that
  // rounds to zero loses its sign.
  const C cases[] = {
      {0.125f, 2, "0.13"},       {0.135f, 2, "0.14"},
      {1.005f, 2, "1.01"},       {2.5f, 0, "3"},
      {-0.125f, 2, "-0.13"},     {1234.567f, 2, "1,234.57"},
      {0.0f, 2, "0.00"},         {-0.001f, 2, "0.00"},
      {999.995f, 2, "1,000.00"}, {12345678.0f, 1, "12,345,680.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText::FormatFloatFixed(c.v, c.decimals), c.text) << c.text;
}

}  // namespace
