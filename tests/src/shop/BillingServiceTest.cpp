// The billing service under a system of its own (not the game's): the base payload form, orders held
// for a callback, a grant without a callback, a payload-only success and a token granted before.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "native/StandIn.h"
#include "sdk/NuvaSdk.h"
#include "sdk/NuvaSdkBase.h"
#include "shop/BillingSystemBase.h"
#include "src/game/GameTestSupport.h"

namespace kastel::test {
namespace {

class TestBilling : public Torvel::Purchase::BillingSystemBase {
 public:
  std::vector<std::string> granted;  // save ids in grant order
  void GiveNormalReward(const std::shared_ptr<BillingDataBase>& pack) override { granted.push_back(pack->SaveID); }
};

// Never destroyed: answers still waiting out their 100 ms must find it.
TestBilling& System() {
  static TestBilling* b = new TestBilling;
  return *b;
}

class BillingServiceTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    System().ResetState();
    System().granted.clear();
    System().InitSystem();
  }
  void TearDown() override {
    System().ResetState();
    GameTest::TearDown();
  }
  static native::Billing& Store() { return native::StandIn::Current()->billing(); }
  static std::shared_ptr<BillingDataBase> Pack(const std::string& id, BillingRewardGiveType give) {
    auto c = ::RewardPackContainer::ToContainer("Billing,:gems,5;coins,7");
    return std::make_shared<BillingDataBase>(id, 31, 1.99f, give, c);
  }
};

TEST_F(BillingServiceTest, TheBasePayloadCarriesThePackAndItsRewards) {
  auto pack = Pack("pot", BillingRewardGiveType::CallBackGive);
  std::string payload = System().GetPayLoadData(pack);
  EXPECT_EQ("pot&31&1.99&1&" + pack->RewardPackContainer->ToString(), payload);
  std::shared_ptr<BillingDataBase> back;
  ASSERT_TRUE(System().ParsePayLoadData(31, payload, back));
  EXPECT_EQ("pot", back->SaveID);
  EXPECT_FLOAT_EQ(1.99f, back->Cost);
  EXPECT_EQ(BillingRewardGiveType::CallBackGive, back->GiveType);
  EXPECT_EQ(pack->RewardPackContainer->ToString(), back->RewardPackContainer->ToString());
  struct Case {
    const char* payload;
    bool read;
  } cases[] = {{"", false}, {"a&1&2", false}, {"a&1&2&0&x&y", false}, {"&31&x&y&", true}, {"a&99&1&0&", true}};
  for (auto& c : cases) EXPECT_EQ(c.read, System().ParsePayLoadData(31, c.payload, back)) << c.payload;
  EXPECT_EQ("",
            System().GetPayLoadData(std::make_shared<BillingDataBase>(" ", 1, 0.f, BillingRewardGiveType::NormalGive)));
}

// A pack that waits for its callback, paid while none is registered, is held (not recorded, not
// consumed); the next purchase of its Save ID grants it with the new callback without opening the
// store. A pack granted without a callback is granted all the same.
TEST_F(BillingServiceTest, HeldOrdersWaitForTheirCallback) {
  auto held = Pack("held", BillingRewardGiveType::CallBackGive);
  auto normal = Pack("normal", BillingRewardGiveType::NormalGive);
  for (auto& p : {held, normal})
    Torvel::NuvaSdk::Instance()->PayWithPayload2(p->PayID, p->SaveID, System().GetPayLoadData(p));
  Advance(1);
  EXPECT_EQ(std::vector<std::string>{"normal"}, System().granted);
  EXPECT_EQ(1u, Store().Unconsumed().size()) << "the held one is still owed";
  EXPECT_EQ(1u, System().consumePurchaseOrderDict().size());
  int called = 0;
  System().MakePurchase(held, [&](auto&) { ++called; });
  Advance(1);
  EXPECT_EQ((std::vector<std::string>{"normal", "held"}), System().granted);
  EXPECT_EQ(1, called);
  EXPECT_TRUE(Store().Unconsumed().empty());
  EXPECT_EQ(2u, System().consumePurchaseOrderDict().size());
}

// A success reported with its payload alone is granted but, having no token, neither recorded nor
// consumed; a purchase text whose token was granted before grants nothing and is consumed again.
TEST_F(BillingServiceTest, PayloadOnlySuccessesAndKnownTokens) {
  auto pack = Pack("p", BillingRewardGiveType::NormalGive);
  engine::SendMessage("NuvaSdkListener", "onPaymentSuccessWithPayload", "31|" + System().GetPayLoadData(pack));
  Advance(1);
  EXPECT_EQ(std::vector<std::string>{"p"}, System().granted);
  EXPECT_TRUE(System().consumePurchaseOrderDict().empty());

  Torvel::NuvaSdk::Instance()->PayWithPayload2(31, "p", System().GetPayLoadData(pack));
  Advance(1);
  ASSERT_EQ(2u, System().granted.size());
  ASSERT_EQ(1u, System().consumePurchaseOrderDict().size());
  const std::string token = System().consumePurchaseOrderDict().begin()->first;
  EXPECT_TRUE(System().consumePurchaseOrderDict().begin()->second.IsConsumed());
  System().OnPaymentSuccessWithPurchase("31|order|" + token + "|" + System().GetPayLoadData(pack));
  Advance(1);
  EXPECT_EQ(2u, System().granted.size()) << "no second grant";
  EXPECT_EQ(1, System().consumePurchaseOrderDict().begin()->second.consumeFail)
      << "consumed again: the store answers not owned, counted on the confirmed token";
}

}  // namespace
}  // namespace kastel::test
