// Simulated purchases: outcomes from the settings, re-delivery until consumed, across runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/NativeTest.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using S = std::string;
using ::testing::ElementsAre;

class Billing : public NativeTest {};

TEST_F(Billing, PurchasesComeBackOnEveryQueryUntilConsumed) {
  Call("pay", {int32_t{7}, S("gems_1"), S("load-a")});
  Call("pay", {int32_t{9}, S("gems_2"), S("load-b")});
  RunFrames(2);
  auto bought = TextsOf("onPaymentSuccessWithPurchase");
  ASSERT_EQ(bought.size(), 2u);

  Restart();
  callbacks().clear();
  Call("query", {int32_t{-1}});
  RunFrames(2);
  EXPECT_EQ(TextsOf("onPaymentSuccessWithPurchase"), bought);
  callbacks().clear();
  Call("query", {int32_t{9}});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onPaymentSuccessWithPurchase"), ElementsAre(bought[1]));

  S token = bought[0].substr(0, bought[0].rfind('|'));
  token = token.substr(token.rfind('|') + 1);
  callbacks().clear();
  Call("consumePurchase", {token});
  Call("consumePurchase", {token});
  Call("query", {int32_t{-1}});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onConsumeSuccess"), ElementsAre(token));
  EXPECT_EQ(TextsOf("onConsumeError").size(), 1u);
  EXPECT_THAT(TextsOf("onPaymentSuccessWithPurchase"), ElementsAre(bought[1]));
}

struct OutcomeRow {
  const char* outcome;
  const char* payload;
  const char* callback;
};

TEST_F(Billing, OutcomesFollowTheSettings) {
  for (OutcomeRow row : {OutcomeRow{"failure", "p", "onPaymentFailure"}, OutcomeRow{"cancel", "p", "onPaymentCanceled"},
                         // A payload with '|' would break the four-field record: refused, nothing kept.
                         OutcomeRow{"success", "a|b", "onPaymentFailure"}}) {
    native::StandIn::Current()->settings().billingOutcome = row.outcome;
    callbacks().clear();
    Call("pay", {int32_t{3}, S("item"), S(row.payload)});
    Call("query", {int32_t{-1}});
    RunFrames(2);
    ASSERT_EQ(callbacks().size(), 1u) << row.outcome;
    EXPECT_EQ(callbacks()[0].method, row.callback);
    EXPECT_EQ(callbacks()[0].text, "3");
  }
}

}  // namespace
}  // namespace kastel::test
