/*
 * Checks how catalogue rows, remote overrides and board layouts turn into definitions, chains,
 * rewards and starting item records. Small inline tables pin down the parsing rules, including
 * malformed cells, while the shipped tables are loaded whole and checked for references that lead
 * nowhere. Loading fills shared registries of definitions, chains, layouts and loot tables, which
 * the tests then query by name. Order matters: error logs are opened before the load they watch,
 * and remote values are set before the catalogue that reads them.
 */
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "BoardTestSupport.h"
#include "board/model/MergeItemChain.h"
#include "core/BoardText.h"
#include "core/PlatformHooks.h"

namespace kastel::test {
namespace {

using C = MergeItemCategoryType;

class CatalogueTest : public BoardTest {};

// One load covers the category-dependent columns: the same column fills the plain field, its _Auto
// twin or a model-switch field according to the row's category. The odd cells show what is
// dropped, defaulted or logged.
TEST_F(CatalogueTest, RowsBecomeFieldsByCategory) {
  ErrorLog log;
  LoadCatalogue(R"({
    "1": {"PrefabName":"Dual","Categories":"dualSkills","LoopCD":"60;300","CreateCount":"4;2","LoopTime":"3;1",
          "Parameters":"9","Can Merge":"X","LightningDisplay":"TRUE","StarDisplay":"yes","Can Select":"x"},
    "2": {"PrefabName":"Prod","Categories":"6","CreateCount":3,"LoopTime":2,"LoopCD":100,"Pond":"Loot_P"},
    "3": {"PrefabName":"Plain","Categories":"simple","CreateCount":3,"LoopTime":2,"LoopCD":61,"Bubble_equl":"2.5",
          "FixdSpawn":"Coin_1,1;Energy_1,2;","Origin":";A;;B","EatenProps":"X,2;bad;Loot_Y,1",
          "UnlockChapter":"3,PondA;;7,PondB;x,PondC;3,PondZ","TopStoreLevel":"0","ItemID":" -12 ","Level":"abc"},
    "4": {"PrefabName":"Switch2","Categories":"modelSwitch","Pond":"P1;P2","CreateCount":"5;7","Parameters":30,)"
                R"("LoopTime":4},
    "5": {"PrefabName":"Switch1","Categories":"modelSwitch","Pond":"P1","TopStoreLevel":4},
    "6": {"Categories":"simple"}
  })");
  ASSERT_EQ(MergeItemDefinition::TotalDefinitionsDict().size(), 5u);  // the row without PrefabName is skipped

  // A dualSkills cell holds two values: the part before the semicolon goes to the plain field and
  // the part after it to the _Auto one, so "60;300" gives 60 and 300.
  auto dual = Def("Dual");
  EXPECT_EQ(dual->_chargeLoopCDSecond, 60);
  EXPECT_EQ(dual->_chargeLoopCDSecond_Auto, 300);
  EXPECT_EQ(dual->CanSpawnCountByOneCharge, 4);
  EXPECT_EQ(dual->CanSpawnCountByOneCharge_Auto, 2);
  EXPECT_EQ(dual->TotalChargeCount, 3);
  EXPECT_EQ(dual->TotalChargeCount_Auto, 1);
  EXPECT_EQ(dual->SpeedUpSenconds, 9);
  EXPECT_FALSE(dual->CanMerge);  // only a lower-case x marks
  EXPECT_TRUE(dual->CanSelect);
  EXPECT_TRUE(dual->NeedShowChargeIcon);
  EXPECT_FALSE(dual->NeedShowParticle);
  // Switched on after the load: the halving happens when the interval is asked for, and the
  // underscored fields keep the table's value.
  battlePass = true;
  EXPECT_EQ(dual->ChargeLoopCDSecond(), 30);
  EXPECT_EQ(dual->ChargeLoopCDSecond_Auto(), 150);
  EXPECT_EQ(Def("Plain")->ChargeLoopCDSecond(), 30);  // 61 / 2
  battlePass = false;

  auto prod = Def("Prod");
  // A category may be given as a number; 6 reads as produced.
  EXPECT_EQ(prod->CategoryType, C::produced);
  // For this category a single value belongs to the automatic side, and the manual count stays 0.
  EXPECT_EQ(prod->CanSpawnCountByOneCharge_Auto, 3);
  EXPECT_EQ(prod->CanSpawnCountByOneCharge, 0);
  EXPECT_EQ(prod->TotalChargeCount_Auto, 2);
  EXPECT_EQ(prod->_chargeLoopCDSecond_Auto, 100);
  EXPECT_EQ(prod->PondId, "Loot_P");

  auto plain = Def("Plain");
  EXPECT_EQ(plain->CanSpawnCountByOneCharge, 3);
  EXPECT_EQ(plain->CanSpawnCountByOneCharge_Auto, 0);
  EXPECT_FLOAT_EQ(plain->BubbleEqul, 2.5f);
  // The semicolon at the end of the cell adds no empty third entry.
  ASSERT_EQ(plain->fixedSpawnList.size(), 2u);
  EXPECT_EQ(plain->fixedSpawnList[1], MergeRewardItem("Energy_1", 2));
  // Counted over the whole load, so the odd cells of all the rows together write this line just
  // once.
  EXPECT_EQ(log.Count("data error！"), 1);
  EXPECT_EQ(plain->originList, (std::vector<std::string>{"A", "B"}));
  // The malformed middle part is left out of both lists, so a pond and its count still share an
  // index.
  EXPECT_EQ(plain->swallowPondIdList, (std::vector<std::string>{"X", "Loot_Y"}));
  EXPECT_EQ(plain->swallowCountList, (std::vector<int32_t>{2, 1}));
  ASSERT_EQ(plain->taskBoxPondDict.size(), 2u);
  // A repeated chapter overwrites its pond but keeps its place in the order; the empty part and
  // the one whose chapter is not a number are dropped.
  EXPECT_EQ(plain->taskBoxPondDict[0], (std::pair<int32_t, std::string>{3, "PondZ"}));  // last pond, first place
  EXPECT_EQ(plain->taskBoxPondDict[1], (std::pair<int32_t, std::string>{7, "PondB"}));
  // Spaces around a number are accepted, and text that is no number, as in Level, gives 0.
  EXPECT_EQ(plain->ItemId, -12);
  EXPECT_EQ(plain->Level, 0);
  EXPECT_EQ(plain->ChainPosition, -1);  // no chain key
  EXPECT_EQ(plain->ChainObj, nullptr);

  auto sw2 = Def("Switch2");
  // A modelSwitch row spreads its pond cell over the two switch ponds and leaves the ordinary pond
  // empty.
  EXPECT_EQ(sw2->PondId, "");
  EXPECT_EQ(sw2->ModelSwitchPondID1, "P1");
  EXPECT_EQ(sw2->ModelSwitchPondID2, "P2");
  EXPECT_EQ(sw2->ModelSwitchSpawnCount1, 5);
  EXPECT_EQ(sw2->ModelSwitchSpawnCount2, 7);
  // Parameters is the switch time for this category, so the speed-up field that Dual filled from
  // the same column stays 0 here.
  EXPECT_EQ(sw2->ModelSwitchCDTime, 30);
  EXPECT_EQ(sw2->SpeedUpSenconds, 0);
  EXPECT_EQ(sw2->TotalChargeCount, 4);
  auto sw1 = Def("Switch1");
  EXPECT_EQ(sw1->PondId, "");
  // With only one pond in the cell neither switch pond is set, nor does the name fall back to
  // PondId.
  EXPECT_EQ(sw1->ModelSwitchPondID1, "");

  // A store level of 0 makes no entry at all, which is why the key itself is checked.
  EXPECT_FALSE(StoreManager::TopStoreInfoData().ContainsKey("Plain"));
  EXPECT_EQ(*StoreManager::TopStoreInfoData().Find("Switch1"), 4);
  EXPECT_EQ(MergeItemDefinition::TotalCategoryObjects()[C::modelSwitch].size(), 2u);
}

TEST_F(CatalogueTest, ChainsAreBuiltByLevelWhateverTheOrder) {
  ErrorLog log;
  // The T rows come as levels 3, 1, 2, so a chain filled in row order would fail the index checks
  // below. The U rows probe the limits of the level range.
  LoadCatalogue(R"({
    "a": {"PrefabName":"T_3","Level":3,"Key - Chain":"T"},
    "b": {"PrefabName":"T_1","Level":1,"Key - Chain":"T"},
    "c": {"PrefabName":"T_2","Level":2,"Key - Chain":"T","Key - Name":"name T_2"},
    "d": {"PrefabName":"Top","Level":18,"Key - Chain":"U"},
    "e": {"PrefabName":"Over","Level":19,"Key - Chain":"U","Key - Name":"Item/Over"},
    "f": {"PrefabName":"Zero","Level":0,"Key - Chain":"U"},
    "g": {"PrefabName":"Loose","Level":1}
  })");
  auto* t = Def("T_1")->ChainObj;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ChainSize, 3);
  // Level n sits at index n - 1.
  EXPECT_EQ(t->Chain[0], Def("T_1").get());
  EXPECT_EQ(t->Chain[2], Def("T_3").get());
  MergeItemDefinition* d = nullptr;
  // The neighbour comes back through the second argument and the result says whether there is one;
  // at either end of a chain, or without a chain, it is false.
  EXPECT_TRUE(MergeItemChain::GetAfterChainItem(Def("T_2").get(), d));
  EXPECT_EQ(d, Def("T_3").get());
  EXPECT_FALSE(MergeItemChain::GetAfterChainItem(Def("T_3").get(), d));
  EXPECT_FALSE(MergeItemChain::GetBeforeChainItem(Def("T_1").get(), d));
  EXPECT_TRUE(MergeItemChain::GetBeforeChainItem(Def("T_2").get(), d));
  EXPECT_EQ(d, Def("T_1").get());
  EXPECT_FALSE(MergeItemChain::GetAfterChainItem(Def("Loose").get(), d));
  EXPECT_FALSE(MergeItemChain::GetBeforeChainItem(Def("Loose").get(), d));

  auto* u = Def("Top")->ChainObj;
  EXPECT_EQ(u->Chain[17], Def("Top").get());
  // The size counts the items stored, not the highest level: Top alone at level 18 gives 1.
  EXPECT_EQ(u->ChainSize, 1);
  EXPECT_EQ(log.Count("请修改配表"), 2);  // 19 and 0 are not stored
  EXPECT_EQ(Def("Over")->ChainObj, u);    // the item keeps its chain all the same
  // This lookup counts from 1, unlike the Chain array: 2 means the second level.
  EXPECT_EQ(MergeItemChain::GetChainSiblingAtIndex(Def("T_1").get(), 2), Def("T_2").get());
  EXPECT_EQ(MergeItemChain::GetChainSiblingAtIndex(Def("T_1").get(), 0), nullptr);
  EXPECT_EQ(MergeItemChain::GetChainSiblingAtIndex(Def("T_1").get(), 4), nullptr);
  // The two lookups out of range, 0 and 4 in a chain of 3, log a line each; the good one logs
  // none.
  EXPECT_EQ(log.Count("GetChainSiblingAtIndex"), 2);
}

TEST_F(CatalogueTest, RewardRecordWords) {
  // One reward record with the answers expected of it.
  struct Row {
    MergeRewardItem r;
    bool currency, valid, prefab;
    std::string icon;
  };
  // Currency words match whatever their case, and GEMS still gets the icon spelled Gems. Points
  // has an icon of its own without being a currency, while point is taken for an ordinary prefab
  // name. A count of 0 or below makes a reward invalid but does not alter what kind it is, and an
  // empty name is neither currency nor prefab.
  const Row rows[] = {
      {{"Coins", 5}, true, true, false, "Icon_Reward_Coins"},
      {{"needle", 1}, false, true, true, "needle"},
      {{"Points", 1}, false, true, false, "Icon_Reward_Points"},
      {{"point", 1}, false, true, true, "point"},
      {{"GEMS", 0}, true, false, false, "Icon_Reward_Gems"},
      {{"Flower_1", -1}, false, false, true, "Flower_1"},
      {{}, false, false, false, ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.r.name);
    EXPECT_EQ(row.r.IsCurrency(), row.currency);
    EXPECT_EQ(row.r.IsValidReward(), row.valid);
    EXPECT_EQ(row.r.IsRewardPrefab(), row.prefab);
    EXPECT_EQ(row.r.ShowRewardPrefabName(), row.icon);
  }
  EXPECT_TRUE(MergeRewardItem("Points", 1).IsRewardBranchPoint());
  EXPECT_EQ(MergeRewardItem().ShowRewardCountTxt(), "0");
  EXPECT_EQ(MergeRewardItem("x", -3).ShowRewardCountTxt(), "-3");
  // The third field must survive the trip through JSON too, as the comparison is with the full
  // record.
  auto back = MergeRewardItem::FromJson(MergeRewardItem("A", 2, "WatchAD").ToJson());
  EXPECT_EQ(back, MergeRewardItem("A", 2, "WatchAD"));
}

// ---- remote overrides --------------------------------------------------------------------------

class OverrideTest : public BoardTest {
 protected:
  // Only the text is prepared here. Each test loads it itself, since some must set remote values
  // first or load it several times.
  void SetUp() override {
    BoardTest::SetUp();
    base = R"({"1":{"PrefabName":"A","Categories":"simple","PriceCoins":10,"Can Move":"x","Origin":"O1;O2"}})";
  }
  std::string base;
};

TEST_F(OverrideTest, ConditionKeysFollowTheRunningVersion) {
  struct Row {
    const char* key;
    bool applies;
  };
  const Row rows[] = {{"all", true},          {"less_2.4", true},      {"greater_2.3", true}, {"equal_2.3.1", true},
                      {"less_2.3.1.0", true}, {"same_1.0", true},      {"equal_2.3", false},  {"equal_x.y", false},
                      {"less_2_4", false},    {"greater_2.3.1", false}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.key);
    // A fresh catalogue for every key, so that a price of 99 can only come from the key in hand.
    ClearCatalogue();
    LoadCatalogue(base);
    MergeItemDefinition::ApplyRemoteConfigObject(std::string("{\"") + row.key + R"(":{"A":{"PriceCoins":99}}})",
                                                 appVersion);
    EXPECT_EQ(Def("A")->PriceCoins, row.applies ? 99 : 10);
  }
}

TEST_F(OverrideTest, ColumnsRulesAndNewItems) {
  // Through the stand-in's remote values, as the game reads them when the catalogue loads.
  PatchRemoteConfig(R"({"object_config": {
    "all": {"A": {"PriceCoins": 20, "Bubble_equl": 5.0, "CanMove": "", "Origin": ";N1"},
            "New_1": {"Key - Chain": "NewChain", "Level": 1, "Categories": "container", "LoopCD": 50}},
    "less_9.0": {"A": {"PriceCoins": 30, "Bubble_equl": 2.5}}
  }})");
  // The remote values must be in place by now: this load applies them on top of the rows, with no
  // separate call.
  LoadCatalogue(base);
  auto a = Def("A");
  EXPECT_EQ(a->PriceCoins, 30);          // the later group wins
  EXPECT_FLOAT_EQ(a->BubbleEqul, 5.0f);  // a fraction changes nothing
  // An empty cell takes the x mark away.
  EXPECT_FALSE(a->CanMove);
  // List cells are merged place by place: the empty first part keeps O1 and N1 replaces O2.
  EXPECT_EQ(a->originList, (std::vector<std::string>{"O1", "N1"}));
  // A name the table lacks becomes a new item, called after its key and joined to its chain like
  // any row.
  auto n = Def("New_1");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->CategoryType, C::container);
  EXPECT_EQ(n->_chargeLoopCDSecond, 50);
  ASSERT_NE(n->ChainObj, nullptr);
  EXPECT_EQ(n->ChainObj->Chain[0], n.get());
}

TEST_F(OverrideTest, ABadRewardCellIsNamedAndTheItemKeepsItsOwn) {
  ErrorLog log;
  LoadCatalogue(base);
  // A copy, not a reference, or the comparison below would be of the record with itself.
  const MergeRewardItem before = Def("A")->BookUnlockReward;
  // The pass still succeeds: one bad cell is skipped and reported, and it does not undo the rest.
  ASSERT_TRUE(
      MergeItemDefinition::ApplyRemoteConfigObject(R"({"all": {"A": {"PrefabUnlockReward": "coins"}}})", appVersion));
  EXPECT_EQ(Def("A")->BookUnlockReward.name, before.name);
  EXPECT_EQ(Def("A")->BookUnlockReward.num, before.num);
  EXPECT_EQ(log.Count("[MergeItemRemoteConfig] item A: PrefabUnlockReward \"coins\" is not a reward"), 1);
}

TEST_F(OverrideTest, AFailingPassLeavesTheCatalogueAsItWas) {
  ErrorLog log;
  std::string errors;
  core::PlatformHooks::Get().logErrorToNative = [&](const std::string& m) { errors += m; };
  LoadCatalogue(base);
  // The null Level of A2 fails the pass. The price for A and the new item Fresh are valid and
  // stand before it, yet neither may remain: the pass is applied whole or not at all.
  EXPECT_FALSE(MergeItemDefinition::ApplyRemoteConfigObject(
      R"({"all": {"A": {"PriceCoins": 20}, "Fresh": {"Level": 1}, "A2": {"Level": null}}})", appVersion));
  EXPECT_EQ(Def("A")->PriceCoins, 10);
  EXPECT_EQ(Def("Fresh"), nullptr);
  EXPECT_NE(errors.find("[LoadRemoteConfigObject]"), std::string::npos);

  // Starts again from the plain rows for the second kind of failure, text that does not parse.
  ClearCatalogue();
  LoadCatalogue(base);
  EXPECT_FALSE(MergeItemDefinition::ApplyRemoteConfigObject("{not json", appVersion));
  EXPECT_EQ(Def("A")->PriceCoins, 10);
}

// ---- the shipped data set ------------------------------------------------------------------------

class ShippedContentTest : public BoardTest {};

// Looks for broken references across the shipped tables: chains with gaps, ponds, pool entries and
// layouts that name unknown items, and names without a term. The log is opened before the load, so
// that messages written during it are counted.
TEST_F(ShippedContentTest, ChainsLayoutsAndPoolsAreCoherent) {
  ErrorLog log;
  LoadShipped();
  auto& defs = MergeItemDefinition::TotalDefinitionsDict();
  ASSERT_GT(defs.size(), 50u);
  int longChains = 0;
  for (auto& [id, chain] : MergeItemChain::TotalChainsDict()) {
    // Walks a chain from its first level: each item must merge into the next one, and the last
    // must know that it is the top. A gap stops the test, because the item is dereferenced right
    // after.
    for (int p = 0; p < chain->ChainSize; ++p) {
      auto* d = chain->Chain[size_t(p)];
      ASSERT_NE(d, nullptr) << id << " has a gap at " << p + 1;
      if (p + 1 < chain->ChainSize)
        EXPECT_EQ(d->MergeOutputPrefab, chain->Chain[size_t(p + 1)]->PrefabName);
      else
        EXPECT_TRUE(d->IsMaxLevel()) << d->PrefabName;
    }
    if (chain->ChainSize >= 6 && chain->ChainSize <= 12) ++longChains;
  }
  EXPECT_GE(longChains, 6);
  for (auto& [name, d] : defs) {
    // The first character of the id as a digit. A negative id fails too: its minus sign gives -3,
    // outside 1 to 3.
    int first = std::to_string(d->ItemId)[0] - '0';
    EXPECT_TRUE(first >= 1 && first <= 3) << name;
    // A pond is either a loot table, told by its prefix, or the name of an item, which must then
    // exist.
    if (!d->PondId.empty() && !BoardText::StartsWith(d->PondId, "Loot_")) {
      EXPECT_TRUE(Def(d->PondId)) << name;
    }
  }
  int energyProducers = 0, bubbly = 0;
  for (auto& [name, d] : defs) {
    if (d->NeedEnergy && BoardText::StartsWith(d->PondId, "Loot_")) ++energyProducers;
    if (d->BubbleEqul > 0) ++bubbly;
  }
  EXPECT_GE(energyProducers, 2);
  EXPECT_GE(bubbly, 1);
  EXPECT_TRUE(Def("Coin_1")->Strength.IsRewardCoins());
  EXPECT_TRUE(Def("Energy_1")->Strength.IsRewardEnergy());
  for (auto* n : {"Blender_4", "Desserts_1", "Candy_1", "AuxiliaryTool_1", "GardenTool_1", "GardenTool_2"})
    EXPECT_TRUE(Def(n)) << n;

  for (auto& [id, table] : LootTable::LootTableDic())
    for (auto& e : table->pool.rewardItemsList) {
      auto& n = e.rewardItem.name;
      // A pool entry may name another loot table instead of an item.
      EXPECT_TRUE(Def(n) || LootTable::LootTableDic().ContainsKey(n)) << id << " names " << n;
    }

  auto& layouts = MapDefinition::TotalDefinitionsDict();
  EXPECT_EQ(layouts.size(), 25u);
  // The main board is 7 x 8, hence 56 cells.
  EXPECT_EQ((*layouts.Find("MergeMapConfig"))->gridDataDict.size(), 56u);
  bool locked = false, boxed = false;
  for (auto& [n, item] : (*layouts.Find("MergeMapConfig"))->itemDataDict) {
    locked = locked || item->IsLocked;
    boxed = boxed || item->IsInBox;
  }
  // Both states must occur somewhere on the main layout, though not on the same item.
  EXPECT_TRUE(locked && boxed);
  EXPECT_EQ(MergeLevelManager::Instance().totalMapDataDict.size(), 25u);
  // Covers every layout read by the load above: none places an unknown item.
  EXPECT_EQ(log.Count("没找到prefabName"), 0);
  EXPECT_FALSE(RandomItemPondConfig::randomItemDict().empty());
  EXPECT_EQ(StorageDefinition::MaxGridNum(), 40);

  // Every item name has an English term.
  std::ifstream in(std::string(KASTEL_TESTS_DIR) + "/../assets/l10n/board.en.json");
  std::stringstream ss;
  ss << in.rdbuf();
  auto terms = Json(ss.str());
  // Must hold before the loop, which reads the dictionary without checking it again.
  ASSERT_TRUE(terms && terms->isDict());
  for (auto& [name, d] : defs) {
    EXPECT_TRUE(terms->dict()->ContainsKey(d->locKey_Name)) << d->locKey_Name;
    // Items outside any chain have no chain name to translate.
    if (d->HasChain()) {
      EXPECT_TRUE(terms->dict()->ContainsKey(d->locKey_Chain)) << d->locKey_Chain;
    }
  }
}

// Reads one hand-made layout sheet and checks which rows give a cell, which give an item as well,
// and the charges, dates and flags each category starts with.
TEST_F(ShippedContentTest, LayoutRowsAndStartingRecords) {
  LoadCatalogue(R"({"1":{"PrefabName":"W","Categories":"wake","LoopCD":100,"LoopTime":2},
                    "2":{"PrefabName":"ST","Categories":"swallowT"},"3":{"PrefabName":"SF","Categories":"swallowF"},
                    "4":{"PrefabName":"P","Categories":"produced","LoopTime":1}})");
  // Set before the layout is read, because the starting countdown is worked out then.
  battlePass = true;
  ErrorLog log;
  auto layout = MapDefinition::LoadLayout("L", Json(R"({"s":{
    "1":{"Id":1,"PositionX":1,"PositionY":1,"Prefab":"W","Lock":"X"},
    "2":{"Id":2,"PositionX":2,"PositionY":"b","Prefab":"ST"},
    "3":{"Id":3,"PositionX":3,"PositionY":1,"Prefab":"SF","InBox":"x"},
    "4":{"Id":"no","PositionX":4,"PositionY":1},
    "5":{"Id":5,"PositionX":5,"PositionY":1,"Prefab":"Missing"},
    "6":{"Id":6,"PositionX":6,"PositionY":1,"Prefab":"P"},
    "7":{"Id":7,"PositionX":"","PositionY":1}}})"));
  ASSERT_NE(layout, nullptr);
  // The cells are (1, 1), (0, 0), (3, 1), (5, 1) and (6, 1). The unreadable "b" sends all of row 2
  // to (0, 0), its good X of 2 included.
  EXPECT_EQ(layout->gridDataDict.size(), 5u);  // rows 4 and 7 add nothing; (0, 0) is a cell
  auto& items = layout->itemDataDict;
  auto w = items.at({1, 1});
  EXPECT_FALSE(w->IsLocked);                             // capital X does not lock
  EXPECT_EQ(w->ChargeFinishDate, Now().AddSeconds(50));  // half the interval with the battle pass
  // A wake item starts with all its LoopTime charges.
  EXPECT_EQ(w->totalChargedCount, 2);
  EXPECT_FALSE(items.at({0, 0})->canSwallow);  // swallowT at (0, 0)
  // Of the two swallow categories here, swallowF starts ready to eat and swallowT does not.
  EXPECT_TRUE(items.at({3, 1})->canSwallow);
  EXPECT_TRUE(items.at({3, 1})->IsInBox);
  // For produced the starting charge is again on the automatic side.
  EXPECT_EQ(items.at({6, 1})->totalChargedCount_Auto, 1);
  // An unknown prefab costs the row its item but not its cell, which was counted above.
  EXPECT_FALSE(items.count({5, 1}));
  EXPECT_EQ(log.Count("没找到prefabName！Missing"), 1);
  // A root holding two sheets, both empty, yields no layout.
  EXPECT_EQ(MapDefinition::LoadLayout("L", Json(R"({"a":{},"b":{}})")), nullptr);
  EXPECT_EQ(std::count(MapDefinition::mapName().begin(), MapDefinition::mapName().end(), "MergeFestival5Config"), 0);
}

}  // namespace
}  // namespace kastel::test

namespace kastel::test {
namespace {

// Every item a shipped layout places locked has a gem price to unlock it: a price of 0 would open
// it for nothing.
TEST_F(CatalogueTest, EveryItemALayoutPlacesLockedHasAnUnlockPrice) {
  LoadShipped();
  // Counted so that the test cannot pass by finding no locked item to check.
  int locked = 0;
  for (auto& [name, layout] : MapDefinition::TotalDefinitionsDict())
    for (auto& [pos, item] : layout->itemDataDict) {
      if (!item || !item->IsLocked) continue;
      ++locked;
      // Stops the test here if the definition is absent, since the next line reads through it.
      ASSERT_TRUE(item->Definition) << name << " " << item->PrefabName;
      EXPECT_GT(item->Definition->UnLockCost, 0) << item->PrefabName << " locked on " << name;
    }
  EXPECT_GT(locked, 0) << "the shipped layouts place locked items";
}

}  // namespace
}  // namespace kastel::test
