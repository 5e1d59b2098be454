#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

#include "ShopTestSupport.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/RewardBoxManager.h"
#include "game/PlayerData.h"
#include "native/StandIn.h"
#include "shop/Billing.h"
#include "shop/GiftPackageDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/RandomBagConfig.h"
#include "shop/ShopPackDefinition.h"

namespace kastel::test {
namespace {

class BillingTest : public ShopTest {
 protected:
  static std::shared_ptr<PayPackDefinition> Pack(const std::string& id) { return PayPackDefinition::Find(id); }
  static void Outcome(const std::string& o) { native::StandIn::Current()->settings().billingOutcome = o; }
  static int32_t SavedGems() { return SaveUtils::GetInt(Currencies::kGemsKey, -1); }
};

// A purchase through the stand-in: granted once and saved on success, nothing on failure or cancel.
TEST_F(BillingTest, APurchaseIsGrantedOnlyWhenTheStoreSaysItWasPaid) {
  struct Case {
    const char* outcome;
    bool granted;
  } cases[] = {{"success", true}, {"failure", false}, {"cancel", false}};
  auto pack = Pack("gems_1");
  ASSERT_TRUE(pack);
  ASSERT_EQ((std::vector<MergeRewardItem>{{"gems", 100}}), pack->RewardItems);
  for (auto& c : cases) {
    Outcome(c.outcome);
    int32_t before = Currencies::Gems();
    int succeeded = 0, ended = 0, savedAtGrant = -1;
    auto g = Billing::Instance().purchaseGranted.Add([&](auto&) {
      ++ended;
      savedAtGrant = SavedGems();
    });
    auto f = Billing::Instance().purchaseFailed.Add([&](int32_t) { ++ended; });
    auto x = Billing::Instance().purchaseCanceled.Add([&](int32_t) { ++ended; });
    Billing::Instance().TryMakePurchase(pack, {}, [&](auto& p) {
      ++succeeded;
      EXPECT_EQ("gems_1", p->SaveID);
    });
    ASSERT_TRUE(RunUntil([&] { return ended > 0; }, 5)) << c.outcome;
    RunFrames(3);
    EXPECT_EQ(c.granted ? 1 : 0, succeeded) << c.outcome;
    EXPECT_EQ(c.granted ? before + 100 : before, Currencies::Gems()) << c.outcome;
    if (c.granted) EXPECT_EQ(before + 100, savedAtGrant) << "saved in the frame of the grant";
    EXPECT_TRUE(native::StandIn::Current()->billing().Unconsumed().empty()) << c.outcome;
  }
}

// A kill after the store took the money and before the grant: the next start grants it, once.
TEST_F(BillingTest, ARestartBetweenPaymentAndGrantGrantsOnce) {
  Outcome("success");
  int32_t before = Currencies::Gems();
  Billing::Instance().TryMakePurchase(Pack("gems_2"), {});
  RestartAt(engine::DateTime(2024, 3, 14, 12, 5, 0, engine::DateTimeKind::Utc));  // the answer never arrived
  ASSERT_TRUE(RunUntil([&] { return Currencies::Gems() == before + 550; }, 5));
  RunFrames(5);
  EXPECT_TRUE(native::StandIn::Current()->billing().Unconsumed().empty());
  RestartAt(engine::DateTime(2024, 3, 14, 12, 10, 0, engine::DateTimeKind::Utc));
  RunFrames(10);
  EXPECT_EQ(before + 550, Currencies::Gems());
}

// A purchase record delivered twice (the store re-delivering before the consume) pays once.
TEST_F(BillingTest, ARecordDeliveredTwiceGrantsOnce) {
  int32_t before = Currencies::Gems();
  const std::string record = "21|GPA.0000-test|tok-1|{\"SaveID\":\"gems_1\",\"RewardItems\":[{\"name\":\"gems\",\"num\":100}]}";
  Billing::Instance().OnPurchaseRecord(record);
  Billing::Instance().OnPurchaseRecord(record);
  EXPECT_EQ(before + 100, Currencies::Gems());
  EXPECT_TRUE(Billing::Instance().IsOrderGranted("GPA.0000-test"));
}

// The two advert-removal packs share a save id; each purchase grants its own rewards.
TEST_F(BillingTest, EachAdvertRemovalPackGrantsItsOwnRewards) {
  Outcome("success");
  auto plain = ShopSystem::SkipAdPack(false);
  auto bonus = ShopSystem::SkipAdPack(true);
  ASSERT_TRUE(plain->RewardItems.empty());
  ASSERT_EQ((std::vector<MergeRewardItem>{{"gems", 100}}), bonus->RewardItems);
  struct Case {
    std::shared_ptr<PayPackDefinition> pack;
    int32_t gems;
  } cases[] = {{bonus, 100}, {plain, 0}};
  for (auto& c : cases) {
    int32_t before = Currencies::Gems();
    PlayerData::buyADTime() = engine::DateTimeOffset::MinValue();
    bool done = false;
    Billing::Instance().TryMakePurchase(c.pack, {}, [&](auto&) { done = true; });
    ASSERT_TRUE(RunUntil([&] { return done; }, 5));
    EXPECT_EQ(before + c.gems, Currencies::Gems());
    EXPECT_GT(PlayerData::buyADTime(), engine::DateTimeOffset::MinValue());
  }
}

// Store prices arrive once per pay id and are then known at once.
TEST_F(BillingTest, PricesComeFromTheStandInsDefaults) {
  std::vector<std::string> got;
  auto action = [&](const BillingPriceInfo& i) { got.push_back(i.Price); };
  Billing::Instance().SearchPriceInfoAsync_List({{Pack("gems_3"), action}, {Pack("gems_3"), action}, {Pack("coins_1"), action}});
  ASSERT_TRUE(RunUntil([&] { return got.size() == 3; }, 5));
  EXPECT_EQ((std::vector<std::string>{"$9.99", "$9.99", "$1.99"}), got);
  EXPECT_EQ("$9.99", Billing::Instance().tryGetPriceText("23").value_or(""));
  Billing::Instance().SearchPriceInfoAsync_One(Pack("gems_3"), action);
  EXPECT_EQ(4u, got.size()) << "a known price answers at once";
  EXPECT_FALSE(Billing::Instance().tryGetPriceText("99999"));
}

// Every reward the pay, shop, bag and gift tables and the fixed offers of every level bracket name
// is a currency or a board item: anything else would be paid for and then silently dropped.
TEST_F(BillingTest, EveryRewardTheShopSellsIsACurrencyOrABoardItem) {
  std::vector<std::pair<std::string, std::string>> named;  // where, name
  auto add = [&](const std::string& where, const std::vector<MergeRewardItem>& rewards) {
    for (auto& r : rewards) named.emplace_back(where, r.name);
  };
  for (auto& p : PayPackDefinition::Definitions()) add("pay " + p->SaveID, p->RewardItems);
  for (auto& p : ShopPackDefinition::Definitions())
    if (!p->PrefabName.empty()) named.emplace_back("shop " + p->SaveID, p->PrefabName);
  for (auto& [id, bag] : RandomBagConfig::randomBagDict()) add("bag " + std::to_string(id), {bag.RandomReward2, bag.FixedReward});
  for (auto& [id, gift] : GiftPackageDefinition::GiftDefinitionsDict()) {
    add("gift " + std::to_string(id), gift.CoinOrGemRewardList);
    add("gift " + std::to_string(id), gift.ItemRewardList);
  }
  for (int32_t level : {1, 16, 31, 46, 61, 76, 91, 106}) {
    goals().curLevelIndex = level;
    shop().InitOfferList();
    for (auto& o : shop().OfferList) add("offer " + o->SaveID + " at level " + std::to_string(level), o->RewardItems);
  }
  ASSERT_GT(named.size(), 100u);
  static const std::set<std::string> currencies = {"coins", "gems", "energy", "exp", "needle"};
  for (auto& [where, name] : named) {
    if (name.empty()) continue;
    std::string lower = name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(currencies.count(lower) || MergeItemDefinition::Find(name)) << where << " names " << name;
  }
  // The rows the store replays without a payload carry the offers' own rewards.
  goals().curLevelIndex = 1;
  shop().InitOfferList();
  for (auto& o : shop().OfferList) EXPECT_EQ(o->RewardItems, Pack(o->SaveID)->RewardItems) << o->SaveID;
}

// Buying a fixed offer: its currencies are credited and its items wait in the main board's reward
// box, both saved in the frame of the grant.
TEST_F(BillingTest, AFixedOfferPutsItsItemsInTheRewardBoxAtOnce) {
  struct Case {
    int32_t level;
    size_t offer;  // place in the offer list
    std::string saveId;
    int32_t gems;
    std::map<std::string, int> items;
  } cases[] = {
      {1, 0, "shopPackage_0", 140,
       {{"EnergyChest", 2}, {"FancyChest_1", 1}, {"BrownChest_1", 1}, {"PiggyBank_1", 2}, {"RewardChest_1", 2}}},
      {106, 6, "shopPackage_6", 7500,
       {{"FancyChest_3", 3}, {"BrownChest_3", 3}, {"Cupboard_8", 1}, {"Fishing_8", 1}, {"BroomCabinet_8", 1}, {"Tree_9", 1}}},
  };
  Outcome("success");
  for (auto& c : cases) {
    SCOPED_TRACE(c.saveId);
    goals().curLevelIndex = c.level;
    shop().InitOfferList();
    auto offer = shop().OfferList.at(c.offer);
    ASSERT_EQ(c.saveId, offer->SaveID);
    auto& box = RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine];
    box.clear();
    RewardBoxManager::Instance().SaveData();
    int32_t gems = Currencies::Gems();
    std::string savedBox;
    int32_t savedGems = -1;
    auto g = Billing::Instance().purchaseGranted.Add([&](auto&) {
      savedBox = SaveUtils::GetString(RewardBoxManager::kSaveKey, "");
      savedGems = SavedGems();
    });
    bool bought = false;
    Billing::Instance().TryMakePurchase(offer, {}, [&](auto&) { bought = true; });
    ASSERT_TRUE(RunUntil([&] { return bought; }, 5));
    EXPECT_EQ(gems + c.gems, Currencies::Gems());
    EXPECT_EQ(gems + c.gems, savedGems);
    std::map<std::string, int> inBox;
    for (auto& n : box) ++inBox[n];
    EXPECT_EQ(c.items, inBox);
    auto saved = RewardBoxManager::FromJson(savedBox)[MergeLevelType::mainLine];
    EXPECT_EQ(box, saved) << "the reward box was saved in the frame of the grant";
  }
}

}  // namespace
}  // namespace kastel::test
