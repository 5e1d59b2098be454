#include <string>

#include <gtest/gtest.h>

#include "harness/Harness.h"
#include "native/CloudFunctions.h"
#include "native/LocalCloud.h"
#include "native/RateFeedback.h"

namespace kastel::test {
namespace {

using native::RateFeedback;

class RateFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override { cloud.Open(path); }
  TempDir dir;
  std::string path = dir.path() + "/cloud.db";
  native::LocalCloud cloud;
};

// The table keeps the newest rows only, oldest dropped first, across reopenings of the file.
TEST_F(RateFeedbackTest, KeepsOnlyTheNewestRowsAndCutsLongTexts) {
  for (int i = 1; i <= 5; ++i) RateFeedback::Store(cloud, {"u", i % 3 + 1, "text " + std::to_string(i), i}, 3, 100);
  cloud.Close();
  native::LocalCloud again;
  again.Open(path);
  RateFeedback::Store(again, {"v", 2, "héllo wörld", 6}, 3, 7);
  auto rows = RateFeedback::Rows(again);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "text 4");
  EXPECT_EQ(rows[1].text, "text 5");
  EXPECT_EQ(rows[2].uid, "v");
  EXPECT_EQ(rows[2].stars, 2);
  // Seven characters, the accented ones whole.
  EXPECT_EQ(rows[2].text, "héllo w");
  EXPECT_EQ(rows[2].timeMs, 6);
}

// Through the registered function: a well-formed message is stored and answered ok; any other is
// refused and stores nothing.
TEST_F(RateFeedbackTest, TheFunctionStoresWellFormedMessagesOnly) {
  RateFeedback::Register(10, 50);
  const native::FunctionHandler* f = native::CloudFunctions::Find("admin-send_rate_feedback");
  ASSERT_TRUE(f);
  struct Case {
    const char* params;
    bool ok;
  } cases[] = {
      {R"({"rate":2,"feedback":"  needs more boards "})", true},
      {R"({"rate":"2","feedback":"x"})", false},
      {R"({"rate":0,"feedback":"x"})", false},
      {R"({"rate":3})", false},
      {R"({"feedback":"x"})", false},
  };
  for (const Case& c : cases) {
    native::FunctionCall call{"admin-send_rate_feedback", "uid-1", nlohmann::json::parse(c.params), cloud};
    native::FunctionResult r = (*f)(call);
    EXPECT_EQ(r.ok, c.ok) << c.params;
    if (r.ok) EXPECT_EQ(r.body.value("result", ""), "ok");
  }
  auto rows = RateFeedback::Rows(cloud);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].uid, "uid-1");
  EXPECT_EQ(rows[0].stars, 2);
  EXPECT_EQ(rows[0].text, "  needs more boards ");
}

}  // namespace
}  // namespace kastel::test
