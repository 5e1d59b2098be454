/*
 * Checks the text conversions that saved values and callback records depend on: strict integer
 * parsing, float formatting and parsing, and splitting at a separator. The functions are static
 * and work on their arguments, so the tests need no engine runtime or started SDK.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sdk/SdkText.h"

namespace {

using Torvel::SdkText;

TEST(SdkTextTest, StrictIntegersOfTheirWidth) {
  // The two widths have separate expectations because one text can fit only the wider:
  // "2147483648" is one above the 32-bit maximum and parses only as 64-bit.
  struct Row {
    const char* text;
    bool ok32;
    int32_t v32;
    bool ok64;
    int64_t v64;
  };
  const Row rows[] = {
      {"12", true, 12, true, 12},
      {" +7\t", true, 7, true, 7},
      {"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
      {"2147483648", false, 0, true, 2147483648LL},
      {"-9223372036854775808", false, 0, true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"  ", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"1 2", false, 0, false, 0},
      {"0x10", false, 0, false, 0},
      {"3.0", false, 0, false, 0},
      {"--1", false, 0, false, 0},
  };
  for (const Row& r : rows) {
    // No row expects 99, so a parser that reports success without storing its result is caught.
    // After a refusal the output is not checked, and callers should not rely on it.
    int32_t a = 99;
    int64_t b = 99;
    EXPECT_EQ(SdkText::ParseInt32(r.text, a), r.ok32) << r.text;
    EXPECT_EQ(SdkText::ParseInt64(r.text, b), r.ok64) << r.text;
    if (r.ok32) EXPECT_EQ(a, r.v32) << r.text;
    if (r.ok64) EXPECT_EQ(b, r.v64) << r.text;
  }
}

// The float store writes and reads floats as the platform does: 7 significant digits, and the
// lenient reading of group separators and of values too small to hold.
TEST(SdkTextTest, FloatsAsThePlatformWritesAndReadsThem) {
  // Zero loses its sign in the text, and an exponent has at least two digits, as in "1E-05". An
  // eight-digit whole number already switches to exponent form.
  struct Written {
    float v;
    const char* text;
  } written[] = {
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {-3.0f, "-3"},
      {1e20f, "1E+20"},
      {1.0f / 3.0f, "0.3333333"},
      {16777217.0f, "1.677722E+07"},
      {12345678.0f, "1.234568E+07"},
      {std::numeric_limits<float>::max(), "3.402823E+38"},
      {0.00001f, "1E-05"},
      {-0.0f, "0"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const Written& w : written) EXPECT_EQ(SdkText::FloatToText(w.v), w.text) << w.text;
  struct Read {
    const char* text;
    bool ok;
    float v;
  } read[] = {
      {" 1e-05 ", true, 1e-05f},
      {"1e-50", true, 0.0f},
      {"1,000", true, 1000.0f},
      {"0.3333333", true, 0.3333333f},
      {"Infinity", true, INFINITY},
      {"\xE2\x88\x9E", true, INFINITY},  // what earlier builds stored
      {"-\xE2\x88\x9E", true, -INFINITY},
      {"", false, 0},
      {"abc", false, 0},
  };
  for (const Read& r : read) {
    float f = 42;
    EXPECT_EQ(SdkText::ParseFloat(r.text, f), r.ok) << r.text;
    if (r.ok) EXPECT_EQ(f, r.v) << r.text;
  }
  // NaN is unequal to itself, so it can't be a row of the table above, which compares with
  // EXPECT_EQ. Starting from 0 shows that the parse really stored it.
  float nan = 0;
  EXPECT_TRUE(SdkText::ParseFloat(SdkText::FloatToText(NAN), nan));
  EXPECT_TRUE(std::isnan(nan));
}

TEST(SdkTextTest, SplittingCountsEverySeparator) {
  // A text with n separators gives n + 1 fields, empty ones included: "a||b|" has three and gives
  // four, and an empty text gives one empty field.
  EXPECT_EQ(SdkText::Split("", '|'), std::vector<std::string>{""});
  EXPECT_EQ(SdkText::Split("a||b|", '|'), (std::vector<std::string>{"a", "", "b", ""}));
  // The last argument is the largest number of fields. The final one keeps the rest with its
  // separators, so "1|2|3|4|5" limited to 4 ends in "4|5". A shorter text is not padded.
  EXPECT_EQ(SdkText::SplitFirst("5|a|b", '|', 2), (std::vector<std::string>{"5", "a|b"}));
  EXPECT_EQ(SdkText::SplitFirst("5", '|', 2), std::vector<std::string>{"5"});
  EXPECT_EQ(SdkText::SplitFirst("1|2|3|4|5", '|', 4), (std::vector<std::string>{"1", "2", "3", "4|5"}));
}

}  // namespace
