// Simulated purchases: outcomes from the settings, re-delivery until consumed, across runs.
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness/NativeTest.h"
#include "native/KeyValueStore.h"
#include "native/StandIn.h"

namespace kastel::test {
namespace {

using S = std::string;
using ::testing::ElementsAre;

class Billing : public NativeTest {};

// Purchases belong to the profile, not to the runtime, so they outlive a restart until their token
// is consumed. No outcome is set here, and both purchases succeed.
TEST_F(Billing, PurchasesComeBackOnEveryQueryUntilConsumed) {
  Call("pay", {int32_t{7}, S("gems_1"), S("load-a")});
  Call("pay", {int32_t{9}, S("gems_2"), S("load-b")});
  RunFrames(2);
  auto bought = TextsOf("onPaymentSuccessWithPurchase");
  ASSERT_EQ(bought.size(), 2u);

  Restart();
  // The recorded callbacks survive the restart, so they are dropped to leave only what the query
  // delivers.
  callbacks().clear();
  // An id of -1 asks for all unconsumed purchases; a real id, such as 9 below, asks for that one
  // alone.
  Call("query", {int32_t{-1}});
  RunFrames(2);
  EXPECT_EQ(TextsOf("onPaymentSuccessWithPurchase"), bought);
  callbacks().clear();
  Call("query", {int32_t{9}});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onPaymentSuccessWithPurchase"), ElementsAre(bought[1]));

  // Cuts off the last '|' field, then keeps what follows the last '|' that remains, which is the
  // token.
  S token = bought[0].substr(0, bought[0].rfind('|'));
  token = token.substr(token.rfind('|') + 1);
  callbacks().clear();
  Call("consumePurchase", {token});
  // The second consume of the same token is an error because the purchase is no longer owned. The
  // query after it brings back just the other one.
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
    // The one callback has to account for both the pay and the query, which shows that the refused
    // purchase isn't delivered again. Its text is the id passed to pay.
    ASSERT_EQ(callbacks().size(), 1u) << row.outcome;
    EXPECT_EQ(callbacks()[0].method, row.callback);
    EXPECT_EQ(callbacks()[0].text, "3");
  }
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

class BillingOutcomes : public NativeTest {
 protected:
  // Returns the third of a record's four fields: "a|b|c|d" is cut to "a|b|c", which gives "c". A
  // text without '|' comes back whole.
  static S TokenOf(const S& record) {
    S head = record.substr(0, record.rfind('|'));
    return head.substr(head.rfind('|') + 1);
  }
};

// The outcome list: one entry per purchase in order, then the single outcome. Each row: what the
// purchase answers and whether it is still owed afterwards (re-delivered by a query).
TEST_F(BillingOutcomes, EachPurchaseTakesTheNextOutcomeOfTheList) {
  // What a purchase reports and what is owed are separate: "no_answer" reports nothing yet is
  // owed, and "twice" reports two texts for a single purchase.
  struct Row {
    const char* outcome;
    size_t purchaseTexts;
    const char* otherCallback;  // or ""
    bool owed;
  };
  const Row rows[] = {{"success", 1, "", true},
                      {"failure", 0, "onPaymentFailure", false},
                      {"cancel", 0, "onPaymentCanceled", false},
                      {"no_answer", 0, "", true},
                      {"consume_error", 1, "", true},
                      {"twice", 2, "", true}};
  auto& settings = native::StandIn::Current()->settings();
  // Set to something other than success, so that the last purchase below shows the fallback at
  // work once the list is empty.
  settings.billingOutcome = "cancel";
  for (const Row& r : rows) settings.billingOutcomes.push_back(r.outcome);
  int32_t id = 100;
  for (const Row& r : rows) {
    callbacks().clear();
    // Each row gets its own id, 101 to 106. Nothing is consumed in this test, so the query by id
    // keeps purchases owed from earlier rows out of the count.
    Call("pay", {++id, S("item"), S("load")});
    RunFrames(2);
    EXPECT_EQ(TextsOf("onPaymentSuccessWithPurchase").size(), r.purchaseTexts) << r.outcome;
    EXPECT_EQ(TextsOf("onPaymentSuccessWithPayload").size(), 0u) << "reported only as the purchase text";
    if (*r.otherCallback) EXPECT_THAT(TextsOf(r.otherCallback), ElementsAre(std::to_string(id))) << r.outcome;
    callbacks().clear();
    Call("query", {id});
    RunFrames(2);
    EXPECT_EQ(TextsOf("onPaymentSuccessWithPurchase").size(), r.owed ? 1u : 0u) << r.outcome;
  }
  // Each purchase removed the entry it used, so six purchases empty the list.
  EXPECT_TRUE(settings.billingOutcomes.empty());
  callbacks().clear();
  Call("pay", {int32_t{999}, S("item"), S("load")});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onPaymentCanceled"), ElementsAre("999")) << "the list used up, the single outcome holds";
}

// A consume error carries three fields, the token first; "consume_error" fails the first consume only.
TEST_F(BillingOutcomes, ConsumeErrorsNameTheirToken) {
  native::StandIn::Current()->settings().billingOutcomes = {"consume_error"};
  Call("pay", {int32_t{5}, S("item"), S("load")});
  RunFrames(2);
  ASSERT_EQ(TextsOf("onPaymentSuccessWithPurchase").size(), 1u);
  S token = TokenOf(TextsOf("onPaymentSuccessWithPurchase")[0]);
  // The first consume meets the scripted error, the second succeeds and the third fails because
  // the token is used up. With the unknown token after them, that makes three errors and one
  // success.
  for (int i = 0; i < 3; ++i) Call("consumePurchase", {token});
  Call("consumePurchase", {S("no-such-token")});
  RunFrames(2);
  auto errors = TextsOf("onConsumeError");
  ASSERT_EQ(errors.size(), 3u);
  for (auto& e : errors) EXPECT_EQ(std::count(e.begin(), e.end(), '|'), 2) << e;
  // Comparing the '|' as well proves that the token is the whole first field and not just the
  // start of a longer one.
  EXPECT_EQ(errors[0].substr(0, token.size() + 1), token + "|");
  EXPECT_EQ(errors[1].substr(0, token.size() + 1), token + "|") << "consumed already: not owned";
  EXPECT_EQ(errors[2].substr(0, 14), "no-such-token|");
  EXPECT_THAT(TextsOf("onConsumeSuccess"), ElementsAre(token));
}

// A consume can't be taken back: the frame's pending saves reach the file before it.
TEST_F(BillingOutcomes, AConsumeCommitsThePendingSavesFirst) {
  Call("pay", {int32_t{5}, S("item"), S("load")});
  RunFrames(2);
  S token = TokenOf(TextsOf("onPaymentSuccessWithPurchase").at(0));
  auto& store = native::StandIn::Current()->store();
  store.SetInt("", "granted", 1);
  // Without a save waiting here, the zero expected after the consume would prove nothing.
  ASSERT_GT(store.pendingCount(), 0u);
  Call("consumePurchase", {token});
  // No frame has run since the consume, so the commit must have happened inside the call itself.
  EXPECT_EQ(store.pendingCount(), 0u);
}

// A full disk: the saves can't be committed, so the consume is refused with an error naming the
// token and the purchase stays owed.
TEST_F(BillingOutcomes, AConsumeWhoseSavesCantBeWrittenIsRefused) {
  Call("pay", {int32_t{5}, S("item"), S("load")});
  RunFrames(2);
  S token = TokenOf(TextsOf("onPaymentSuccessWithPurchase").at(0));
  native::StandIn::Current()->settings().diskFullFromMs = 0;
  RunFrames(1);
  // No frame runs between this save and the consume, so the save is still pending when the consume
  // has to commit it.
  native::StandIn::Current()->store().SetInt("", "granted", 1);
  callbacks().clear();
  Call("consumePurchase", {token});
  RunFrames(2);
  EXPECT_TRUE(TextsOf("onConsumeSuccess").empty());
  ASSERT_EQ(TextsOf("onConsumeError").size(), 1u);
  EXPECT_EQ(TextsOf("onConsumeError")[0].substr(0, token.size() + 1), token + "|");
  // The refusal left the purchase unconsumed, so the game can try again later with the same token.
  EXPECT_EQ(native::StandIn::Current()->billing().Unconsumed().size(), 1u);
  EXPECT_GT(native::StandIn::Current()->store().pendingCount(), 0u) << "the saves are kept for the next try";
}

// Rewarded adverts: none loaded at first and one later; a show that ends closed, twice or failed.
TEST_F(BillingOutcomes, RewardedAdvertControls) {
  auto& settings = native::StandIn::Current()->settings();
  // Set before onCreate so that the first load already takes 3 s. Two frames and a wait of 1 s
  // fall short of that, and the next wait of up to 3 s reaches it.
  settings.rewardedLoadMs = 3000;
  settings.rewardedOutcomes = {"closed", "twice", "fail"};
  Call("onCreate");
  RunFrames(2);
  EXPECT_FALSE(engine::NativeBridge::AsBool(Call("hasRewardAd")));
  EXPECT_FALSE(WaitFor("onAdLoaded", 1.0));
  EXPECT_EQ(WaitFor("onAdLoaded", 3.0).value_or(""), "2");
  EXPECT_TRUE(engine::NativeBridge::AsBool(Call("hasRewardAd")));
  // Rewards and failures both arrive as onReceiveReward, so their sum is the expected number of
  // those texts. A failure is told apart by its leading "1|".
  struct Row {
    const char* outcome;
    size_t rewards, failures;
  } rows[] = {{"closed", 0, 0}, {"twice", 2, 0}, {"fail", 0, 1}};
  for (auto& r : rows) {
    // The first row finds the onAdLoaded recorded by the wait above. Later rows start from a
    // cleared list and wait up to 5 s, longer than a load takes, or go on at once if an advert is
    // ready without a new message.
    ASSERT_TRUE(WaitFor("onAdLoaded", 5.0) || engine::NativeBridge::AsBool(Call("hasRewardAd")));
    callbacks().clear();
    Call("showRewardAd", {S("Energy"), int32_t{1}});
    RunFrames(3);
    EXPECT_EQ(TextsOf("onReceiveReward").size(), r.rewards + r.failures) << r.outcome;
    size_t fails = 0;
    // rfind with position 0 matches only at the start of the text, and the comparison adds 1 for
    // each match.
    for (auto& t : TextsOf("onReceiveReward")) fails += t.rfind("1|", 0) == 0;
    EXPECT_EQ(fails, r.failures) << r.outcome;
    // A video that ran closes once, even when its reward is delivered twice.
    if (r.failures == 0) EXPECT_EQ(TextsOf("onVideoAdClosed").size(), 1u) << r.outcome;
    if (r.failures == 0) EXPECT_FALSE(engine::NativeBridge::AsBool(Call("hasRewardAd"))) << "the next one loads later";
    callbacks().clear();
  }
  // With no advert to show, the request is still answered, by a failure text that ends with the
  // name given to showRewardAd.
  settings.rewardedFill = false;
  callbacks().clear();
  Call("showRewardAd", {S("Energy"), int32_t{1}});
  RunFrames(2);
  EXPECT_THAT(TextsOf("onReceiveReward"), ElementsAre("1|-1|Energy")) << "no fill";
}

}  // namespace
}  // namespace kastel::test
