#include <gtest/gtest.h>

#include "SdkTestSupport.h"
#include "sdk/NuvaSdkListener.h"
#include "sdk/SdkText.h"

namespace kastel::test {
namespace {

using Torvel::NuvaSdk;

// The listener receives the stand-in's own callbacks by name.
TEST_F(StandInTest, StandInCallbacksArriveAsTypedEvents) {
  int initialized = 0, prepared = 0;
  // Subscribed before start-up, since the start-up itself raises these events. The extra frames
  // afterwards give a repeated callback time to show, as both counts must be exactly 1.
  auto a = Torvel::NuvaSdkListener::OnInitialized().Add([&] { ++initialized; });
  auto b = Torvel::NuvaSdkListener::OnRemoteConfigPrepared().Add([&] { ++prepared; });
  ASSERT_TRUE(StartSdk());
  RunFrames(5);
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(prepared, 1);
}

// A purchase that arrives before billing listens waits; an unconsumed one comes back after a restart.
TEST_F(StandInTest, PaidPurchasesReachBillingThroughTheListener) {
  using Torvel::NuvaSdkListener;
  ASSERT_TRUE(StartSdk());
  NuvaSdk::Instance()->PayWithPayload2(3, "save3", "offer-7");
  auto& queue = NuvaSdkListener::OnPaymentSuccessWithPurchaseDelayQueue();
  ASSERT_TRUE(RunUntil([&] { return queue && !queue->empty(); }, 2.0));
  const std::string record = queue->front();
  // The record has four fields: the first is the 3 passed to the payment call, the last its
  // payload, and the third is what ConsumePurchase takes below.
  auto fields = Torvel::SdkText::Split(record, '|');
  ASSERT_EQ(fields.size(), 4u) << record;
  EXPECT_EQ(fields[0], "3");
  EXPECT_EQ(fields[3], "offer-7");

  std::vector<std::string> got;
  auto sub = NuvaSdkListener::OnPaymentSuccessWithPurchase().Add([&](const std::string& r) { got.push_back(r); });
  // Hands the waiting records to the current subscribers, so the subscription has to come first.
  NuvaSdkListener::Instance()->OnHandlePaymentPurchaseData();
  EXPECT_EQ(got, std::vector<std::string>{record});
  sub.Unsubscribe();

  Restart();
  ASSERT_TRUE(StartSdk());
  std::vector<std::string> again;
  auto sub2 = NuvaSdkListener::OnPaymentSuccessWithPurchase().Add([&](const std::string& r) { again.push_back(r); });
  std::vector<std::string> consumed;
  auto sub3 = NuvaSdkListener::OnConsumeSuccess().Add([&](const std::string& t) { consumed.push_back(t); });
  // Makes the unconsumed purchase arrive again. With a subscriber present it comes straight
  // through the event, with text identical to the first delivery.
  NuvaSdk::Instance()->HasPaid(-1);
  ASSERT_TRUE(RunUntil([&] { return !again.empty(); }, 2.0));
  EXPECT_EQ(again, std::vector<std::string>{record});
  NuvaSdk::Instance()->ConsumePurchase(fields[2]);
  ASSERT_TRUE(RunUntil([&] { return !consumed.empty(); }, 2.0));
  EXPECT_EQ(consumed, std::vector<std::string>{fields[2]});
}

}  // namespace
}  // namespace kastel::test
