/*
 * Calls the analytics facades and compares what reaches the native side with the expected
 * arguments. The fixture starts the SDK and then empties the record of native calls, so CallsOf
 * returns just what a test sent itself, in the order it was sent. The first tests settle how
 * parameters become text and which events are dropped before they are sent. The last one swaps the
 * native bridge for one that throws and checks, call by call, whether the exception comes back to
 * the caller.
 */
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "engine/NativeBridge.h"
#include "sdk/AnalyticsUtils.h"

namespace kastel::test {
namespace {

using nlohmann::json;
using Torvel::Analytics::AnalyticsUtils;
using Torvel::Analytics::EventParams;

// Starting the SDK may itself call the native side, so the record is cleared as the last step. The
// exact counts below (4 events, 2 activity events) depend on that order.
class AnalyticsTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    ASSERT_TRUE(StartSdk());
    ClearCalls();
  }
};

// Each kept pair is written as key, comma, value, comma, so a text that isn't empty ends with a
// comma. A pair whose value is empty is left out whole, key included. The comma separates the
// fields, so one inside a value becomes a hyphen: "a,b" turns into "a-b" and ",," into "--".
TEST_F(AnalyticsTest, ParameterTexts) {
  struct Case {
    // A missing table and an empty one both give the empty text, so the receiver cannot tell them
    // apart.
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
  // With a table the name is trimmed: " finish_level " arrives without its spaces. With a plain
  // text, as for " level_start " below, the name goes through untouched.
  AnalyticsUtil::TrackEvent(" finish_level ", EventParams{{"level", "5"}, {"source", "a,b"}});
  AnalyticsUtil::TrackEvent("claim_gem_energy", EventParams{{"gems", ""}});
  AnalyticsUtil::TrackEvent(" level_start ", std::string("12"));
  // An empty name sends nothing in either form, which is why six calls leave four records.
  AnalyticsUtil::TrackEvent("", EventParams{{"a", "1"}});
  AnalyticsUtil::TrackEvent("", std::string("x"));
  AnalyticsUtil::TrackEvent("shop", "buy", "pack1", 3);
  auto sent = CallsOf("trackEvent");
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], (json{"finish_level", "level,5,source,a-b,"}));
  // The only pair had an empty value and was dropped, yet the event itself still goes out with an
  // empty text.
  EXPECT_EQ(sent[1], (json{"claim_gem_energy", ""}));
  EXPECT_EQ(sent[2], (json{" level_start ", "12"}));
  EXPECT_EQ(sent[3], (json{"shop", "buy", "pack1", 3}));
}

// The flag in the last argument makes a value above zero a condition for sending. Flagged 0.0 and
// -1.0 are dropped, unflagged 0.0 is sent, and flagged 2.5 is sent. The calls alternate between
// both facades because the rule has to hold in each.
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

// A native side that fails every call: analytics keeps its errors from the game, except the calls
// whose errors go on to their caller.
TEST_F(AnalyticsTest, NativeFailuresAreDroppedExceptByThePassingCalls) {
  // This goes in after the SDK has started, so the startup calls still met a working native side
  // and only the calls in the table fail.
  engine::NativeBridge::Install(
      [](const std::string& m, const std::vector<engine::NativeValue>&) -> engine::NativeValue {
        throw std::runtime_error("native " + m + " failed");
      });
  struct Case {
    const char* name;
    std::function<void()> call;
    // True when the exception must reach the caller, so game code making such a call has to be
    // ready for it.
    bool passesOn;
  } const cases[] = {
      {"event with a table",
       [] {
         AnalyticsUtil::TrackEvent("finish_level", EventParams{{"level", "5"}});
       },
       false},
      {"sdk event with a table",
       [] {
         AnalyticsUtils::TrackEvent("finish_level", EventParams{{"level", "5"}});
       },
       false},
      {"event with a text", [] { AnalyticsUtil::TrackEvent("level_start", std::string("5")); }, true},
      {"sdk event with a text", [] { AnalyticsUtils::TrackEvent("level_start", std::string("5")); }, true},
      {"four-value event", [] { AnalyticsUtil::TrackEvent("shop", "buy", "pack1", 3); }, true},
      // Passed on, but the facade guards this native call itself.
      {"retention step", [] { AnalyticsUtil::TrackRetentionStep(3, "tutor_merge"); }, false},
      {"main line", [] { AnalyticsUtil::trackMainLine("level", 4); }, false},
      {"core action", [] { AnalyticsUtil::recordCoreAction("merge", 1); }, false},
      {"core commit", [] { AnalyticsUtil::commitCoreAction("merge"); }, false},
      {"activity start", [] { AnalyticsUtil::trackActivityStart("festival", "a"); }, false},
      {"activity step", [] { AnalyticsUtil::trackActivityStep("festival", 2); }, false},
      {"activity end", [] { AnalyticsUtil::trackActivityEnd("festival"); }, false},
      {"activity event", [] { AnalyticsUtil::trackActivityEvent("festival", "shop", 1.0f, true); }, false},
      {"sdk activity start", [] { AnalyticsUtils::TrackActivityStart("festival", "a"); }, false},
      {"sdk activity step", [] { AnalyticsUtils::TrackActivityStep("festival", 2); }, false},
      {"sdk activity end", [] { AnalyticsUtils::TrackActivityEnd("festival"); }, false},
      {"sdk activity event", [] { AnalyticsUtils::TrackActivityEvent("festival", "shop", 1.0f, true); }, false},
      {"spend", [] { AnalyticsUtil::spendVirtualCurrency("Coins", "item_1", 10, 90); }, false},
      {"earn", [] { AnalyticsUtil::earnVirtualCurrency("Gems", "order", 5, 15); }, false},
      {"screen start", [] { AnalyticsUtil::trackScreenStart("board"); }, false},
      {"screen end", [] { AnalyticsUtil::trackScreenEnd("board"); }, false},
  };
  for (auto& c : cases) {
    // Only a std::runtime_error, the type the bridge throws, satisfies the first branch; an
    // exception of another type fails the test as well.
    if (c.passesOn)
      EXPECT_THROW(c.call(), std::runtime_error) << c.name;
    else
      EXPECT_NO_THROW(c.call()) << c.name;
  }
}

}  // namespace
}  // namespace kastel::test
