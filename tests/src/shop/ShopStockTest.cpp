/*
 * Checks how ShopSystem generates, sells, refreshes, saves and restores its stock, on a fully
 * booted game. The fixture has already started the game on day 1, so each test begins with
 * generated lists and moves the device clock or the server day from there. Purchases change packs
 * in place inside the live lists, and the tests read both those lists and the saved text to see
 * that they agree. Regeneration replaces packs, so a pack is looked up again after every refresh
 * or restart.
 */
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShopTestSupport.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackDefinition.h"

namespace kastel::test {
namespace {

using engine::DateTime;
using engine::DateTimeKind;

// Must be the same day that ShopTest::SetUp boots on, because the first-start test compares the
// refresh date with it. Noon leaves room to move the clock later within the same UTC day.
const DateTime kDay1(2024, 3, 14, 12, 0, 0, DateTimeKind::Utc);

class ShopStockTest : public ShopTest {
 protected:
  // Parses the list from the save, not from shop(), so a change that was made in memory but not
  // written shows up as a difference.
  static std::vector<ShopPackData> Stored(const char* key) {
    std::vector<ShopPackData> out;
    ShopPackData::ListFromJson(SaveUtils::GetString(key, ""), out);
    return out;
  }
  // Gives the first daily pack with this currency, or nullptr. The pointer leads into the live
  // list, so purchases through it count, but it must be fetched again once the list is rebuilt.
  ShopPackData* Daily(CurrencyID c) {
    for (auto& p : shop().dailyPackDataList)
      if (p.currencyID == c) return &p;
    return nullptr;
  }
};

// A first start writes the refresh date and every list; the shipped rows fill each stock kind.
TEST_F(ShopStockTest, AFirstStartGeneratesAndSavesEveryList) {
  EXPECT_TRUE(shop().hasLoadData);
  EXPECT_EQ(engine::DateTimeOffset(kDay1).UtcDateTime().Date(), shop().lastRefreshDateTime.UtcDateTime().Date());
  // Compared to the tick, so the saved date must be the very value held in memory, not just the
  // same day.
  EXPECT_EQ(shop().lastRefreshDateTime.Ticks(), SaveUtils::GetLong(ShopSystem::kLastRefreshDate, 0));
  EXPECT_EQ(6u, shop().dailyPackDataList.size());
  EXPECT_FALSE(shop().discountPackDataList.empty());
  EXPECT_FALSE(shop().discountDungeon2PackDataList.empty());
  EXPECT_FALSE(shop().discountDungeon3PackDataList.empty());
  EXPECT_EQ(2u, shop().boxPackDataList.size());  // Orders 1 and 2; the Order 3 row opens at level 4
  EXPECT_GE(shop().mainLineTaskPackDataList.size(), 6u);
  EXPECT_GE(shop().gemsPayPackDefList.size(), 6u);
  EXPECT_GE(shop().coinsPayPackDefList.size(), 1u);
  for (const char* key : {ShopSystem::kDaily, ShopSystem::kMainLineTask, ShopSystem::kDiscount, ShopSystem::kDiscount2,
                          ShopSystem::kDiscount3, ShopSystem::kBox, ShopSystem::kDungeon1BagList})
    EXPECT_TRUE(SaveUtils::HasKey(key)) << key;
  EXPECT_EQ(shop().dailyPackDataList.size(), Stored(ShopSystem::kDaily).size());
  // GemsOrCoins is a table value that must be resolved to one of the two currencies when the pack
  // is made.
  for (auto& p : shop().dailyPackDataList) EXPECT_NE(CurrencyID::GemsOrCoins, p.currencyID) << p.saveID;
}

// Bought counts live until the next UTC day by the device clock; a clock set back keeps them.
TEST_F(ShopStockTest, BoughtCountsLastUntilTheNextUtcDayAndSurviveAClockSetBack) {
  struct Case {
    const char* what;
    // The refresh date is expected to move to this time only when the stock is regenerated.
    DateTime restartAt;
    bool regenerated;
  } cases[] = {
      {"same day, later", DateTime(2024, 3, 14, 23, 59, 0, DateTimeKind::Utc), false},
      {"after midnight", DateTime(2024, 3, 15, 0, 1, 0, DateTimeKind::Utc), true},
      {"device date set back", DateTime(2024, 3, 12, 9, 0, 0, DateTimeKind::Utc), false},
  };
  for (auto& c : cases) {
    // Each case starts from a fresh day 1.
    SetDay(kDay1);
    // Without the stored date, loading acts as a first start. If it stayed, the second case would
    // find day 1 already stored, keep the first case's pack with its count of 1, and the check for
    // exactly one purchase could fail.
    SaveUtils::DeleteKey(ShopSystem::kLastRefreshDate);
    shop().Reset();
    shop().LoadData();
    ShopPackData* free = Daily(CurrencyID::Free);
    ASSERT_NE(nullptr, free) << c.what;
    shop().BuyShopItem(ShopTag::daily, *free, {});
    ASSERT_EQ(1, free->todayBuyCount);
    RestartAt(c.restartAt);
    // The restart loaded the lists again, so the earlier pointer can't be used.
    free = Daily(CurrencyID::Free);
    ASSERT_NE(nullptr, free) << c.what;
    EXPECT_EQ(c.regenerated ? 0 : 1, free->todayBuyCount) << c.what;
    // With the clock set back to 12 March the stored day stays 14 March, so a kept stock also
    // keeps its date.
    EXPECT_EQ((c.regenerated ? c.restartAt : kDay1).Date(), shop().lastRefreshDateTime.UtcDateTime().Date()) << c.what;
  }
}

// The open page regenerates only once server time says the stored day is over.
TEST_F(ShopStockTest, TheServerDayCheckRegeneratesOncePerServerDay) {
  ShopPackData* free = Daily(CurrencyID::Free);
  ASSERT_NE(nullptr, free);
  // One purchase gives the refresh something to clear: the count must go from 1 back to 0.
  shop().BuyShopItem(ShopTag::daily, *free, {});
  EXPECT_FALSE(shop().TryRefreshAllData()) << "server time unknown";
  serverKnown = true;
  EXPECT_FALSE(shop().TryRefreshAllData()) << "same server day";
  // Server time is now 15 March while the device still shows 14 March, so the refresh can come
  // only from the server's day.
  serverAheadDays = 1;
  EXPECT_TRUE(shop().TryRefreshAllData());
  EXPECT_EQ(0, Daily(CurrencyID::Free)->todayBuyCount);
  // The refresh stored the server's day, so asking again on that day finds nothing to do.
  EXPECT_FALSE(shop().TryRefreshAllData()) << "the stored date is now the server's";
  EXPECT_EQ(shop().lastRefreshDateTime.Ticks(), SaveUtils::GetLong(ShopSystem::kLastRefreshDate, 0));
}

// Paying: each currency kind, the limit and the not-enough path.
TEST_F(ShopStockTest, PurchasesSpendTheirCurrencyGrantOnceAndStopAtTheLimit) {
  struct Case {
    const char* what;
    CurrencyID currency;
    // The wallet amount is given to both coins and gems; only the one named by currency should
    // shrink.
    int32_t cost, wallet, limit;
    bool paid;
  } cases[] = {
      {"free with an empty wallet", CurrencyID::Free, 0, 0, 1, true},
      {"advert", CurrencyID::AD, 0, 0, 2, true},
      {"coins", CurrencyID::Coins, 120, 500, 3, true},
      {"gems exactly", CurrencyID::Gems, 50, 50, 1, true},
      {"one gem short", CurrencyID::Gems, 50, 49, 1, false},
  };
  for (auto& c : cases) {
    Currencies::SetCurrencyAmount(CurrencyID::Coins, c.wallet, "test");
    Currencies::SetCurrencyAmount(CurrencyID::Gems, c.wallet, "test");
    // A list of one handmade pack fixes price and limit exactly. The purchase is given the list
    // element itself, since the count is later read from the list and from its saved copy.
    shop().dailyPackDataList = {ShopPackData("case", {{"energy", 5}}, c.limit, c.cost, c.currency)};
    // Energy is compared as a difference from this amount: 5 more after one grant, 10 more if the
    // reward were granted twice.
    int32_t energy = Currencies::Energy();
    bool ok = false, failed = false;
    shop().BuyShopItem(
        ShopTag::daily, shop().dailyPackDataList[0], {}, [&] { ok = true; }, [&] { failed = true; });
    EXPECT_EQ(c.paid, ok) << c.what;
    // Exactly one of the two callbacks must run, which is why failed is checked as the opposite of
    // paid.
    EXPECT_EQ(!c.paid, failed) << c.what;
    auto& pack = shop().dailyPackDataList[0];
    EXPECT_EQ(c.paid ? 1 : 0, pack.todayBuyCount) << c.what;
    EXPECT_EQ(c.paid ? energy + 5 : energy, Currencies::Energy()) << c.what;
    // Free and advert packs have no wallet amount to compare. For coins, 500 less 120 must leave
    // 380; one gem short must leave all 49.
    if (c.currency == CurrencyID::Coins || c.currency == CurrencyID::Gems)
      EXPECT_EQ(c.paid ? c.wallet - c.cost : c.wallet,
                c.currency == CurrencyID::Coins ? Currencies::Coins() : Currencies::Gems())
          << c.what;
    // After one purchase only a limit of 1 is used up; the coin pack with a limit of 3 stays on
    // sale.
    EXPECT_EQ(pack.IsSoldOut(), c.paid && c.limit == 1) << c.what;
    // No frame has run since the purchase, so the save must have been written during the call
    // itself.
    if (c.paid) EXPECT_EQ(1, Stored(ShopSystem::kDaily).at(0).todayBuyCount) << c.what << ": saved in the frame";
  }
}

// A daily row that costs coins or gems is resolved anew at every regeneration.
TEST_F(ShopStockTest, AGemsOrCoinsDealTakesBothCurrenciesOverRegenerations) {
  std::set<CurrencyID> seen;
  // The currency is drawn at random, so the loop repeats until both have turned up. The cap of 64
  // makes a row stuck on one currency fail the test instead of looping forever.
  for (int i = 0; i < 64 && seen.size() < 2; ++i) {
    shop().RefreshTodayDailyPack();
    for (auto& p : shop().dailyPackDataList)
      if (p.saveID == "daily_energy") seen.insert(p.currencyID);
  }
  EXPECT_EQ((std::set<CurrencyID>{CurrencyID::Coins, CurrencyID::Gems}), seen);
}

// Box packs: one per Order group; replacing a bought one draws from its own group again.
TEST_F(ShopStockTest, BoxPacksComeOnePerOrderGroupAndAReplacementStaysInItsGroup) {
  // Rows a and b share Order 1, c is alone in Order 2, and d has Order 3 with ShopType Dungeon2.
  // Two packs are expected from these three groups, as d gets no slot.
  ShopPackDefinition::Init(ShopJson(R"({"MergeShopNormal":{
    "1":{"Save ID":"a","PrefabName":"Chest_1","Currency Type":"gems","Cost":"10","Tag":"pack","Purchase Limit":"1",)"
                                    R"("Order":"1","ShopType":"mainLine"},
    "2":{"Save ID":"b","PrefabName":"Chest_2","Currency Type":"gems","Cost":"20","Tag":"pack","Purchase Limit":"1",)"
                                    R"("Order":"1","ShopType":"mainLine"},
    "3":{"Save ID":"c","PrefabName":"Chest_3","Currency Type":"gems","Cost":"30","Tag":"pack","Purchase Limit":"1",)"
                                    R"("Order":"2","ShopType":"mainLine"},
    "4":{"Save ID":"d","PrefabName":"Chest_3","Currency Type":"gems","Cost":"30","Tag":"pack","Purchase Limit":"1",)"
                                    R"("Order":"3","ShopType":"Dungeon2"}}})"));
  // Init swaps only the definitions; the list made at boot stays until this call rebuilds it.
  shop().RefreshTodayBoxPack();
  ASSERT_EQ(2u, shop().boxPackDataList.size());
  // Either row of Order 1 may be drawn for the first slot, so the test accepts both.
  EXPECT_TRUE(shop().boxPackDataList[0].saveID == "a" || shop().boxPackDataList[0].saveID == "b");
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 100, "test");
  shop().BuyShopItem(ShopTag::boxpack, shop().boxPackDataList[1], {});
  EXPECT_TRUE(shop().boxPackDataList[1].IsSoldOut());
  // Slot 1 belongs to Order 2, whose sole row is c, so the same pack returns but with its count
  // back at 0.
  shop().RefreshTodayBoxPackAtIndex(1);
  EXPECT_EQ("c", shop().boxPackDataList[1].saveID);
  EXPECT_EQ(0, shop().boxPackDataList[1].todayBuyCount);
  shop().RefreshTodayBoxPackAtIndex(2);  // outside the list: nothing
  EXPECT_EQ(2u, shop().boxPackDataList.size());
}

// The count reduction of a pending advert reward finds the deal by its first reward.
TEST_F(ShopStockTest, APendingAdvertRewardLowersItsDealsLimit) {
  ShopPackData* ad = Daily(CurrencyID::AD);
  ASSERT_NE(nullptr, ad);
  // Copied before the call, because the pack's own limit is what gets lowered.
  int32_t limit = ad->countLimit;
  int raised = 0;
  auto sub = shop().refreshShopAction.Add([&] { ++raised; });
  // No deal starts with this reward, so no limit changes and listeners aren't told.
  shop().RefreshDailyDataByReduceCount({{"nothing-sold", 1}});
  EXPECT_EQ(0, raised);
  // A match lowers the limit by 1 and raises the action exactly once.
  shop().RefreshDailyDataByReduceCount({ad->rewardItem.front()});
  EXPECT_EQ(limit - 1, Daily(CurrencyID::AD)->countLimit);
  EXPECT_EQ(1, raised);
}

// The cloud pair: counts travel with the names; an old copy without counts still reads.
TEST_F(ShopStockTest, TheCloudCopyCarriesRewardCountsAndOldCopiesStillRead) {
  shop().dailyPackDataList = {ShopPackData("d1", {{"coins", 3}, {"Chest_1", 2}}, 2, 40, CurrencyID::Gems)};
  shop().dailyPackDataList[0].todayBuyCount = 1;
  shop().boxPackDataList = {ShopPackData("b1", {{"Chest_2", 1}}, 1, 30, CurrencyID::Coins)};
  // Goes through text and back, so the copy is read as parsed JSON, not as the nodes that were
  // just built.
  auto doc = ShopJson(Sorvex::Utils::CustomJSON::Serialize(shop().GetSaveDataToFirestore(), true));
  // Emptied first, so whatever the lists hold afterwards must come from the copy.
  shop().dailyPackDataList.clear();
  shop().boxPackDataList.clear();
  shop().SetSaveDataFromFirestore(doc);
  ASSERT_EQ(1u, shop().dailyPackDataList.size());
  auto& d = shop().dailyPackDataList[0];
  EXPECT_EQ((std::vector<MergeRewardItem>{{"coins", 3}, {"Chest_1", 2}}), d.rewardItem);
  EXPECT_EQ(1, d.todayBuyCount);
  EXPECT_EQ(2, d.countLimit);
  EXPECT_EQ(40, d.cost);
  EXPECT_EQ(CurrencyID::Gems, d.currencyID);
  EXPECT_EQ(CurrencyID::Coins, shop().boxPackDataList.at(0).currencyID);
  // Restoring also writes to the local save, otherwise the next start would load the old list.
  EXPECT_EQ(1u, Stored(ShopSystem::kBox).size());

  // A copy written before counts travelled: names only, lists as texts; other lists keep theirs.
  shop().discountPackDataList = {ShopPackData("keep", {{"gems", 1}}, 1, 1, CurrencyID::Gems)};
  // Here the list is a text inside the document, and prefabNames is another text inside that,
  // hence the double escaping. The old form has to be parsed once per level.
  shop().SetSaveDataFromFirestore(
      ShopJson(R"({"boxPackDataList":"[{\"SaveID\":\"old\",\"prefabNames\":\"[\\\"coins\\\"]\",\"todayBuyCount\":0,)"
               R"(\"purchaseLimit\":1,\"cost\":5,\"currency\":\"Coins\"}]"})"));
  ASSERT_EQ(1u, shop().boxPackDataList.size());
  // A name without a count reads as a count of 1.
  EXPECT_EQ((std::vector<MergeRewardItem>{{"coins", 1}}), shop().boxPackDataList[0].rewardItem);
  EXPECT_EQ(1u, shop().dailyPackDataList.size());
  EXPECT_EQ("keep", shop().discountPackDataList.at(0).saveID);
}

}  // namespace
}  // namespace kastel::test
