#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "sdk/AnalyticsUtils.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::Analytics::AnalyticsUtils;
using Torvel::Analytics::EventParams;

class AnalyticsTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    ClearCalls();
  }
};

TEST_F(AnalyticsTest, ParameterTexts) {
  struct Case {
    std::optional<EventParams> table;
    std::string text;
  } const cases[] = {
      {EventParams{{"level", "5"}, {"source", "a,b"}}, "level,5,source,a-b,"},
      {EventParams{{"empty", ""}}, ""},
      {EventParams{{"b", "2"}, {"a", ""}, {"c", ",,"}}, "b,2,c,--,"},
      {EventParams{{"key with space", "v"}}, "key with space,v,"},
      {EventParams{}, ""},
      {std::nullopt, ""},
  };
  for (auto& c : cases) EXPECT_EQ(AnalyticsUtils::ConvertKeyValueData(c.table), c.text) << c.text;
}

TEST_F(AnalyticsTest, EventsAsTheNativeSideReceivesThem) {
  AnalyticsUtil::TrackEvent(" finish_level ", EventParams{{"level", "5"}, {"source", "a,b"}});
  AnalyticsUtil::TrackEvent("claim_gem_energy", EventParams{{"gems", ""}});
  AnalyticsUtil::TrackEvent(" level_start ", std::string("12"));
  AnalyticsUtil::TrackEvent("", EventParams{{"a", "1"}});
  AnalyticsUtil::TrackEvent("", std::string("x"));
  AnalyticsUtil::TrackEvent("shop", "buy", "pack1", 3);
  auto sent = CallsOf("trackEvent");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (json{"finish_level", "level,5,source,a-b,"}));
  EXPECT_EQ(sent[1], (json{"claim_gem_energy", ""}));
  EXPECT_EQ(sent[2], (json{" level_start ", "12"}));
  EXPECT_EQ(sent[3], (json{"shop", "buy", "pack1", 3}));
}

TEST_F(AnalyticsTest, PurchaseFlaggedActivityEventsNeedAValue) {
  AnalyticsUtil::trackActivityEvent("festival", "shop", 0.0f, true);
  AnalyticsUtil::trackActivityEvent("festival", "shop", 0.0f, false);
  AnalyticsUtils::TrackActivityEvent("festival", "shop", -1.0f, true);
  AnalyticsUtils::TrackActivityEvent("festival", "shop", 2.5f, true);
  auto sent = CallsOf("trackActivityEvent");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (json{"festival", "shop", 0.0f, false}));
  EXPECT_EQ(sent[1], (json{"festival", "shop", 2.5f, true}));
}

TEST_F(AnalyticsTest, CurrencyAndProgressCalls) {
  AnalyticsUtil::spendVirtualCurrency("Coins", "item_1", 10, 90);
  AnalyticsUtil::earnVirtualCurrency("Gems", "order", 5, 15);
  AnalyticsUtil::TrackRetentionStep(3, "tutor_merge");
  AnalyticsUtil::trackMainLine("level", 4);
  EXPECT_EQ(CallsOf("spendVirtualCurrency")[0], (json{"Coins", "item_1", 10, 90, ""}));
  EXPECT_EQ(CallsOf("earnVirtualCurrency")[0], (json{"Gems", "order", 5, 15}));
  EXPECT_EQ(CallsOf("trackRetentionStep")[0], (json{3, "tutor_merge"}));
  EXPECT_EQ(CallsOf("trackMainLine")[0], (json{"level", 4}));
}

}  // namespace
}  // namespace kastel::test
