/*
 * Drives the shop's rules directly, with no panels: each test sets up open orders, discount rows,
 * the board in play, the level or the clock, calls a refresh or a purchase, then reads the public
 * lists that call leaves behind. The lists are built from shared definition tables and progress,
 * so those inputs have to be in place before the refresh that reads them. Some tests also go
 * through saved data, either by reading a list back from storage or by restarting the game with a
 * key removed.
 */
#include <gtest/gtest.h>

#include "ShopTestSupport.h"
#include "board/model/MergeItemDefinition.h"
#include "engine/Debug.h"
#include "progress/TaskGoalsDefinition.h"
#include "shop/PayPackDefinition.h"
#include "shop/ShopPackDefinition.h"

namespace kastel::test {
namespace {

class ShopOffersTest : public ShopTest {
 protected:
  // Discount rows of the main board: gems, one per item, all open at every level but `closed`.
  static void DiscountRows(const std::vector<std::string>& items, const std::string& closedItem = "") {
    // Rows are keyed and ordered from 1, with a comma before every row but the first.
    // DiscountRows({"Candy_3", "Fruit_3"}, "Fruit_3") gives row "1" with save id r1 and row "2"
    // with save id r2, and only the second carries "Close":"0".
    std::string rows;
    int i = 0;
    for (auto& item : items) {
      ++i;
      rows += std::string(i > 1 ? "," : "") + "\"" + std::to_string(i) + "\":{\"Save ID\":\"r" + std::to_string(i) +
              "\",\"PrefabName\":\"" + item +
              "\",\"Currency Type\":\"gems\",\"Tag\":\"discount\",\"Purchase Limit\":\"2\"," + "\"Order\":\"" +
              std::to_string(i) + "\",\"ShopType\":\"mainLine\"" + (item == closedItem ? ",\"Close\":\"0\"" : "") + "}";
    }
    ShopPackDefinition::Init(ShopJson("{\"MergeShopNormal\":{" + rows + "}}"));
  }
  // A pack without rewards yields an empty string instead of being skipped, so comparing the
  // result also checks how many packs the list holds.
  static std::vector<std::string> Names(const std::vector<ShopPackData>& list) {
    std::vector<std::string> out;
    for (auto& p : list) out.push_back(p.rewardItem.empty() ? "" : p.rewardItem.front().name);
    return out;
  }
};

// An offer for a lacking item is its chain's item at or below it, limited by the steps up to it.
TEST_F(ShopOffersTest, AMainLineOfferIsAnItemOfTheNeededChainAtOrBelowIt) {
  // Position is where the needed item stands in its own chain. Desserts_1 is the lowest case,
  // where the only offer at or below it is the item itself.
  struct Case {
    const char* need;
    int32_t position;
  } cases[] = {{"Desserts_3", 3}, {"Desserts_1", 1}, {"Flower_8", 8}};
  for (auto& c : cases) {
    // The offered item may differ from call to call, so the bounds are checked over many draws
    // instead of expecting one fixed item.
    for (int draw = 0; draw < 40; ++draw) {
      auto p = shop().CreateShopPackData_MainLineTask(c.need);
      ASSERT_TRUE(p) << c.need;
      auto offered = MergeItemDefinition::Find(p->rewardItem.at(0).name);
      ASSERT_TRUE(offered) << c.need;
      EXPECT_EQ(MergeItemDefinition::Find(c.need)->ChainObj, offered->ChainObj) << c.need;
      EXPECT_LE(offered->ChainPosition, c.position) << c.need;
      // The limit counts the steps from the offered item up to the needed one, both included, and
      // stops at 4. For Flower_8, an offer at position 8 allows 1 purchase, position 6 allows 3,
      // and position 5 or lower allows 4.
      EXPECT_EQ(std::min(c.position - offered->ChainPosition + 1, 4), p->countLimit) << c.need;
      EXPECT_EQ(offered->PriceGems, p->cost) << c.need;
      EXPECT_EQ(CurrencyID::Gems, p->currencyID);
      EXPECT_EQ("MainLineTask" + offered->PrefabName, p->saveID);
    }
  }
  EXPECT_FALSE(shop().CreateShopPackData_MainLineTask("NoSuchItem"));
}

// Without lacking items the list is six discount-row packs; with no row on offer the fill ends.
TEST_F(ShopOffersTest, TheMainLineFillRepeatsOfferedRowsAndStopsWhenNoneIsOffered) {
  // An open order could put its own items at the front of the list, so the orders are cleared to
  // leave only discount rows.
  goals().leftTaskIdList.clear();
  struct Case {
    std::vector<std::string> rows;
    std::string closed;
    std::vector<std::string> expect;
    bool warned;
  } cases[] = {
      {{"Candy_3", "Fruit_3"}, "", {"Candy_3", "Fruit_3", "Candy_3", "Fruit_3", "Candy_3", "Fruit_3"}, false},
      {{"Candy_3", "Fruit_3"}, "Fruit_3", {"Candy_3", "Candy_3", "Candy_3", "Candy_3", "Candy_3", "Candy_3"}, false},
      {{"Candy_3"}, "Candy_3", {}, true},
  };
  for (auto& c : cases) {
    DiscountRows(c.rows, c.closed);
    bool warned = false;
    // Only the bracketed prefix is matched, so other messages logged during the refresh do not
    // count as the warning.
    auto sub = engine::Debug::logMessageReceived().Add([&](engine::LogType, const std::string& m) {
      if (m.find("[ShopSystem.RefreshMainLineTaskPack]") != std::string::npos) warned = true;
    });
    shop().RefreshMainLineTaskPack();
    EXPECT_EQ(c.expect, Names(shop().mainLineTaskPackDataList));
    EXPECT_EQ(c.warned, warned);
  }
}

// Open orders lacking items come first, once per offered item; the shortcut sees only six.
TEST_F(ShopOffersTest, LackingOrderNeedsComeFirstAndTheShortcutSeesOnlyTheFirstSix) {
  DiscountRows({"Candy_3", "Fruit_3", "Flower_3"});
  goals().leftTaskIdList = {"1_1", "2_1"};
  auto lack = goals().GetLackTaskItemList();
  // Pins the order of the lacking items first, because the checks on slots 0 and 1 below rely on
  // it.
  ASSERT_EQ((std::vector<std::string>{"Desserts_2", "Candy_2"}), lack);
  shop().RefreshMainLineTaskPack();
  auto& list = shop().mainLineTaskPackDataList;
  ASSERT_EQ(6u, list.size());
  // Only the chain is compared, since the offer may be a lower item of the chain than the one the
  // order lacks.
  EXPECT_EQ(MergeItemDefinition::Find("Desserts_2")->ChainObj,
            MergeItemDefinition::Find(list[0].rewardItem[0].name)->ChainObj);
  EXPECT_EQ(MergeItemDefinition::Find("Candy_2")->ChainObj,
            MergeItemDefinition::Find(list[1].rewardItem[0].name)->ChainObj);
  EXPECT_EQ("Candy_3", list[2].rewardItem[0].name);

  // This pack lands at index 6, just past the six the shortcut looks at: it cannot be bought
  // there, yet the price lookup still finds it.
  list.push_back(ShopPackData("MainLineTaskCoin_4", {{"Coin_4", 1}}, 1, 33, CurrencyID::Gems));
  EXPECT_FALSE(shop().ChickItemCanBuy("Coin_4"));
  EXPECT_EQ(33, shop().GetItemPrice("Coin_4"));
  EXPECT_TRUE(shop().ChickItemCanBuy("Candy_3"));
  // Three rows fill the four slots left after the two order items, so Candy_3 comes round again at
  // index 5. Selling out the pack at index 2 must still answer no, even with that later one
  // unsold.
  list[2].todayBuyCount = list[2].countLimit;
  EXPECT_FALSE(shop().ChickItemCanBuy("Candy_3")) << "the first pack of the name decides";
  EXPECT_EQ(0, shop().GetItemPrice(""));
}

// A bought-out pack among the first six is replaced in place; beyond them nothing is.
TEST_F(ShopOffersTest, BuyingOutAShortcutPackReplacesOnlyThatSlot) {
  DiscountRows({"Candy_3", "Fruit_3", "Flower_3", "Candy_4", "Fruit_4", "Flower_4", "Candy_5", "Fruit_5"});
  goals().leftTaskIdList.clear();
  auto& list = shop().mainLineTaskPackDataList;
  // All eight packs hold the same item and differ only by save id, so a replaced slot shows by its
  // item and an untouched one by its id. The list is refilled for each case because a purchase
  // changes it.
  auto fill = [&] {
    list.clear();
    for (int i = 0; i < 8; ++i)
      list.push_back(ShopPackData("p" + std::to_string(i), {{"Coin_1", 1}}, 1, 3, CurrencyID::Gems));
  };
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 100, "test");
  struct Case {
    size_t index;
    const char* after;
  } cases[] = {{2, "Flower_3"}, {7, "Coin_1"}};
  // Index 2 is inside the first six and receives the third discount row. Index 7 is outside, so it
  // keeps Coin_1 although the table has an eighth row.
  for (auto& c : cases) {
    fill();
    shop().BuyShopItem(ShopTag::mainLineTask, list[c.index], {});
    EXPECT_EQ(c.after, list[c.index].rewardItem[0].name) << c.index;
    for (size_t i = 0; i < list.size(); ++i)
      if (i != c.index) EXPECT_EQ("p" + std::to_string(i), list[i].saveID);
    // Reads the stored copy back to show that the purchase saved the list at its full length, with
    // no pack dropped or added.
    std::vector<ShopPackData> saved;
    ShopPackData::ListFromJson(SaveUtils::GetString(ShopSystem::kMainLineTask, ""), saved);
    EXPECT_EQ(list.size(), saved.size());
  }
}

// The discount section follows the board in play.
TEST_F(ShopOffersTest, TheDiscountSectionFollowsTheBoardInPlay) {
  auto& reg = MergeLevelManager::Instance();
  // A new player's first discounts carry the rows' starter items; the next generation their own.
  EXPECT_EQ("Desserts_2", shop().discountPackDataList.at(0).rewardItem.at(0).name);
  shop().RefreshMainLineDiscountPack();
  EXPECT_EQ("Desserts_3", shop().discountPackDataList.at(0).rewardItem.at(0).name);

  reg.CurrentLevelType = MergeLevelType::dungeon2;
  auto main = shop().discountPackDataList;
  // Compares addresses, not contents: with the main list filled, dungeon 2 is served that very
  // list.
  EXPECT_EQ(&shop().discountPackDataList, &shop().GetDiscountList());
  // Both lists are emptied so that the call has nothing to serve and must regenerate; which list
  // fills up shows which one it rebuilt.
  shop().discountPackDataList.clear();
  shop().discountDungeon2PackDataList.clear();
  shop().GetDiscountList();
  EXPECT_TRUE(shop().discountPackDataList.empty()) << "a failing main list regenerates the dungeon 2 list";
  EXPECT_FALSE(shop().discountDungeon2PackDataList.empty());

  reg.CurrentLevelType = MergeLevelType::branch1;
  auto& spur = shop().GetDiscountList();
  ASSERT_FALSE(spur.empty());
  for (auto& p : spur) EXPECT_EQ(MergeLevelType::branch1, p.MergeLevel);
  reg.CurrentLevelType = MergeLevelType::branch_SpurLine5;
  EXPECT_TRUE(shop().GetDiscountList().empty());
  // The level registry is a shared instance, so the board chosen here is put back to none.
  reg.CurrentLevelType = MergeLevelType::none;
}

// Personal bags: at most three per list, one per main item, gone when they expire.
TEST_F(ShopOffersTest, PersonalBagsHoldThreeDistinctItemsAndExpire) {
  // Four orders give one more candidate than a list may hold, so the limit of three is really
  // exercised.
  goals().leftTaskIdList = {"1_1", "1_2", "2_1", "2_2"};  // Desserts, GardenTool, Candy, AuxiliaryTool
  shop().ShopRandomBagList.clear();
  shop().CoinsRandomBagList.clear();
  shop().RefreshPersonalShopData();
  ASSERT_EQ(3u, shop().ShopRandomBagList.size());
  ASSERT_EQ(3u, shop().CoinsRandomBagList.size());
  // A set drops repeats, so a size of 3 below proves that the three bags have different main
  // items.
  std::set<std::string> mains;
  for (auto& b : shop().ShopRandomBagList) {
    mains.insert(b.rewardItem.at(0).name);
    EXPECT_EQ(CurrencyID::Gems, b.currencyID);
    EXPECT_EQ(1, b.countLimit);
  }
  EXPECT_EQ(3u, mains.size());
  EXPECT_EQ("Desserts_2", shop().ShopRandomBagList[0].rewardItem[0].name);
  auto coins = shop().CoinsRandomBagList[0];
  EXPECT_TRUE(PayPackDefinition::Find(coins->SaveID)) << "registered for billing";

  // Buying a gem bag removes it; the next refresh tops the list up again.
  Currencies::SetCurrencyAmount(CurrencyID::Gems, 500, "test");
  // The argument is an element of the list that the purchase removes it from, so afterwards only
  // the list's size is read.
  shop().BuyShopItem(ShopTag::personal, shop().ShopRandomBagList[0], {});
  EXPECT_EQ(2u, shop().ShopRandomBagList.size());
  shop().RefreshPersonalShopData();
  EXPECT_EQ(3u, shop().ShopRandomBagList.size());

  // 7201 seconds is one second past two hours (7200) and well short of three (10800), so the
  // clearing empties one list and leaves the other whole.
  clock().Advance(7201);  // gem bags live two hours, real-money bags three
  shop().ClearTimeoutData();
  EXPECT_TRUE(shop().ShopRandomBagList.empty());
  EXPECT_EQ(3u, shop().CoinsRandomBagList.size());
}

// Dungeon bags: one per dungeon gift package; a missing key rebuilds only its own list.
TEST_F(ShopOffersTest, DungeonBagsAreNeverDoubledByAMissingKey) {
  auto sizes = [&] {
    return std::vector<size_t>{shop().Dungeon1BagList.size(), shop().Dungeon2BagList.size(),
                               shop().Dungeon3BagList.size()};
  };
  EXPECT_EQ((std::vector<size_t>{1, 1, 1}), sizes());
  EXPECT_EQ(TimeManager::TomorrowUtc().ToUnixTimeSeconds(), shop().Dungeon2BagList[0]->refreshTime);
  // With one key gone, the restart has to rebuild that list while the other two keep their single
  // bag. Rebuilding all three on top of loaded data would show as a size of 2.
  SaveUtils::DeleteKey(ShopSystem::kDungeon2BagList);
  RestartAt(engine::DateTime(2024, 3, 14, 18, 0, 0, engine::DateTimeKind::Utc));
  EXPECT_EQ((std::vector<size_t>{1, 1, 1}), sizes());
  EXPECT_TRUE(SaveUtils::HasKey(ShopSystem::kDungeon2BagList));
  EXPECT_TRUE(DungeonShopSystem::Instance().dungeon1FuncDataList.empty());
}

// The fixed offers follow the level bracket and the first-purchase flag.
TEST_F(ShopOffersTest, OffersFollowTheLevelBracketAndTheFirstPurchase) {
  // Levels 15 and 16 lie on either side of a change of items, while 60 and 61 expect the same
  // ones.
  struct Case {
    int32_t level;
    std::vector<std::string> elegantItems;
  } cases[] = {
      {15, {"GardeningToolBox_5", "CoffeeCup_5", "Drawer_5", "Blender_6"}},
      {16, {"ToolBox_5", "GardeningToolBox_5", "CoffeeCup_5", "Drawer_6"}},
      {60, {"Tree_5", "FlowerPot_5", "ToolBox_5", "GardeningToolBox_6"}},
      {61, {"Tree_5", "FlowerPot_5", "ToolBox_5", "GardeningToolBox_6"}},
      {106, {"Cupboard_5", "Fishing_5", "BroomCabinet_5", "Tree_6"}},
  };
  for (auto& c : cases) {
    goals().curLevelIndex = c.level;
    shop().InitOfferList();
    ASSERT_EQ(7u, shop().OfferList.size());
    auto& elegant = shop().OfferList[1];
    EXPECT_EQ("shopPackage_2", elegant->SaveID);
    std::vector<std::string> items;
    // The first four rewards are passed over; the items that vary with the level start at index 4.
    for (size_t i = 4; i < elegant->RewardItems.size(); ++i) items.push_back(elegant->RewardItems[i].name);
    EXPECT_EQ(c.elegantItems, items) << c.level;
  }
  EXPECT_EQ("shopPackage_0", shop().OfferList[0]->SaveID);
  EXPECT_TRUE(shop().OfferList[0]->LimitToOne);
  EXPECT_EQ(32, shop().OfferList[0]->PayID);
  // The list shrinks from 7 to 6, but not just by losing its head: shopPackage_1 now comes first
  // and shopPackage_2 stays at index 1.
  SaveUtils::SetBool(ShopSystem::kBuyLimitGift, true);
  shop().InitOfferList();
  ASSERT_EQ(6u, shop().OfferList.size());
  EXPECT_EQ("shopPackage_1", shop().OfferList[0]->SaveID);
  EXPECT_EQ("shopPackage_2", shop().OfferList[1]->SaveID);
}

// Gem and coin packs: single-reward packs of the registry, by price.
TEST_F(ShopOffersTest, CurrencyPacksAreTheSingleRewardPacksByPrice) {
  // The capital letter checks that the reward name is matched regardless of case. At 0.5 the pack
  // is also expected to sort first.
  PayPackDefinition::Create("test_capital_gems", "90", {{"Gems", 5}}, 0.5f);
  // At 0.1 this pack would come before the other test pack if it were let in, but its two rewards
  // must keep it out of both lists.
  PayPackDefinition::Create("test_mixed", "91", {{"gems", 5}, {"coins", 5}}, 0.1f);
  shop().RefreshPayPack();
  ASSERT_GE(shop().gemsPayPackDefList.size(), 7u);
  EXPECT_EQ("test_capital_gems", shop().gemsPayPackDefList[0]->SaveID);
  for (size_t i = 1; i < shop().gemsPayPackDefList.size(); ++i)
    EXPECT_LE(shop().gemsPayPackDefList[i - 1]->Cost, shop().gemsPayPackDefList[i]->Cost);
  for (auto* list : {&shop().gemsPayPackDefList, &shop().coinsPayPackDefList})
    for (auto& p : *list) EXPECT_NE("test_mixed", p->SaveID);
  EXPECT_EQ("coins_1", shop().coinsPayPackDefList.at(0)->SaveID);
}

}  // namespace
}  // namespace kastel::test
