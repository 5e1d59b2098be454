#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/SdkText.h"

namespace {

using Torvel::SdkText;

TEST(SdkTextTest, StrictIntegersOfTheirWidth) {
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
    int32_t a = 99;
    int64_t b = 99;
    EXPECT_EQ(SdkText::ParseInt32(r.text, a), r.ok32) << r.text;
    EXPECT_EQ(SdkText::ParseInt64(r.text, b), r.ok64) << r.text;
    if (r.ok32) EXPECT_EQ(a, r.v32) << r.text;
    if (r.ok64) EXPECT_EQ(b, r.v64) << r.text;
  }
}

TEST(SdkTextTest, FloatsAsShortestTextThatReadsBack) {
  EXPECT_EQ(SdkText::FloatToText(2.5f), "2.5");
  EXPECT_EQ(SdkText::FloatToText(0.1f), "0.1");
  EXPECT_EQ(SdkText::FloatToText(-3.0f), "-3");
  EXPECT_EQ(SdkText::FloatToText(1e20f), "1E+20");
  for (float v : {0.0f, 1.0f / 3.0f, -1.5e-7f, 123456.79f, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::denorm_min(), INFINITY, -INFINITY}) {
    float back = 0;
    ASSERT_TRUE(SdkText::ParseFloat(SdkText::FloatToText(v), back)) << SdkText::FloatToText(v);
    EXPECT_EQ(back, v) << SdkText::FloatToText(v);
  }
  // The platform reads its own words for the infinities, and no negative zero.
  EXPECT_EQ(SdkText::FloatToText(INFINITY), "Infinity");
  EXPECT_EQ(SdkText::FloatToText(-INFINITY), "-Infinity");
  EXPECT_EQ(SdkText::FloatToText(-0.0f), "0");
  float old = 0;
  EXPECT_TRUE(SdkText::ParseFloat("\xE2\x88\x9E", old));  // what earlier builds stored
  EXPECT_EQ(old, INFINITY);
  float nan = 0;
  EXPECT_TRUE(SdkText::ParseFloat(SdkText::FloatToText(NAN), nan));
  EXPECT_TRUE(std::isnan(nan));
  float f = 0;
  EXPECT_TRUE(SdkText::ParseFloat(" 1e-05 ", f));
  EXPECT_FALSE(SdkText::ParseFloat("1,5", f));
  EXPECT_FALSE(SdkText::ParseFloat("", f));
  EXPECT_FALSE(SdkText::ParseFloat("abc", f));
}

TEST(SdkTextTest, SplittingCountsEverySeparator) {
  EXPECT_EQ(SdkText::Split("", '|'), std::vector<std::string>{""});
  EXPECT_EQ(SdkText::Split("a||b|", '|'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SdkText::SplitFirst("5|a|b", '|', 2), (std::vector<std::string>{"5", "a|b"}));
  EXPECT_EQ(SdkText::SplitFirst("5", '|', 2), std::vector<std::string>{"5"});
  EXPECT_EQ(SdkText::SplitFirst("1|2|3|4|5", '|', 4), (std::vector<std::string>{"1", "2", "3", "4|5"}));
}

}  // namespace
