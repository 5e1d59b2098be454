/*
 * Checks random rewards drawn from weighted loot tables and from ponds. SetUp fixes the random
 * seed and loads tables that are nested, self-referring, gapped or all zero; a draw follows names
 * from table to table until an item or an empty reward comes out. The producer and swallow draws
 * use the same tables and also reset a counter on the item passed in, while random item ponds are
 * a separate configuration grouped by PondID.
 */
#include <map>

#include "BoardTestSupport.h"
#include "engine/Random.h"

namespace kastel::test {
namespace {

class LootTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    engine::Random::InitState(12345);
    LoadCatalogue(R"({"1":{"PrefabName":"Blender_4","Categories":"container"},"2":{"PrefabName":"Sw",)"
                  R"("Categories":"swallowC"}})");
    LootTable::Init(Json(R"({"LootTable":{
      "1":{"Loot_Table_Name":"Loot_Even","Item_1":"A","Chance_1":1,"Item_2":"B","Chance_2":3},
      "2":{"Loot_Table_Name":"Loot_Self","Item_1":"Loot_Self","Chance_1":5},
      "3":{"Loot_Table_Name":"Loot_Outer","Item_1":"Loot_Inner","Chance_1":1},
      "4":{"Loot_Table_Name":"Loot_Inner","Item_1":"C","Chance_1":0},
      "5":{"Loot_Table_Name":"Loot_Gaps","Item_1":"A","Chance_1":1,"Item_2":"B","Chance_2":"0.5","Item_4":"D",)"
                         R"("Chance_4":2,"Item_5":"","Chance_5":1},
      "6":{"Loot_Table_Name":"Loot_Zero","Item_1":"A","Chance_1":0,"Item_2":"B","Chance_2":0},
      "7":{"Item_1":"A","Chance_1":1}}})"));
  }
  static MergeRewardItem Draw(const std::string& pond) {
    return MergeRewardItemPool::GetRandomRewardItemFromPool(pond);
  }
};

TEST_F(LootTest, WeightsNestingAndTheDrawCap) {
  std::map<std::string, int> counts;
  // Weights 1 and 3 split 4000 draws into about 1000 and 3000. The standard deviation is near 27,
  // so a margin of 150 is wide.
  for (int i = 0; i < 4000; ++i) ++counts[Draw("Loot_Even").name];
  EXPECT_NEAR(counts["A"], 1000, 150);
  EXPECT_NEAR(counts["B"], 3000, 150);
  EXPECT_EQ(counts.size(), 2u);

  EXPECT_EQ(Draw("Loot_Outer"), MergeRewardItem("C", 1));  // one entry: weight 0 still given
  EXPECT_EQ(Draw("Flower_1"), MergeRewardItem("Flower_1", 1));
  {
    ErrorLog log;
    EXPECT_EQ(Draw("Loot_Self"), MergeRewardItem());  // ends after the bounded number of draws
    EXPECT_EQ(Draw("Loot_Missing"), MergeRewardItem());
    EXPECT_EQ(Draw(""), MergeRewardItem());
    EXPECT_EQ(Draw("Loot_Zero"), MergeRewardItem());
    EXPECT_EQ(log.Count("out of weight"), 51);  // every one of the 51 draws of the zero table
  }
  // The missing slot 3 does not end the reading: D in slot 4 is still taken. The kept weights 1
  // and 2 add up to 3.
  auto& gaps = (*LootTable::LootTableDic().Find("Loot_Gaps"))->pool;
  ASSERT_EQ(gaps.rewardItemsList.size(), 2u);  // the fraction and the empty name are skipped
  EXPECT_EQ(gaps.rewardItemsList[1].rewardItem.name, "D");
  EXPECT_EQ(gaps.totalWeight, 3);
  // Seven rows were loaded; the one without a table name is left out.
  EXPECT_EQ(LootTable::LootTableDic().size(), 6u);
}

TEST_F(LootTest, ProducerScriptAndCounters) {
  auto blender = Item("Blender_4");
  blender->poolSpawnCount = 0;
  tutorial = true;
  std::vector<std::string> outs;
  // With the tutorial flag set, the first three calls give scripted items whatever the pond; the
  // fourth falls through to the loot table and its nested C.
  for (int i = 0; i < 4; ++i) outs.push_back(MergeRewardItemPool::FindItemFromPool("Loot_Outer", blender.get()).name);
  EXPECT_EQ(outs, (std::vector<std::string>{"Desserts_1", "Desserts_1", "Candy_1", "C"}));
  EXPECT_EQ(blender->poolSpawnCount, 0);  // the loot draw resets the counter

  tutorial = false;
  auto fresh = Item("Blender_4");
  EXPECT_EQ(MergeRewardItemPool::FindItemFromPool("Loot_Outer", fresh.get()).name, "C");
  fresh->poolSpawnCount = 2;
  EXPECT_EQ(MergeRewardItemPool::FindItemFromPool("Plain", fresh.get()).name, "Plain");
  EXPECT_EQ(fresh->poolSpawnCount, 2);  // a plain pond leaves it

  auto sw = Item("Sw");
  sw->swallowCount = 4;
  EXPECT_EQ(MergeRewardItemPool::FindSwallowPrefabFromPool("Loot_Outer", sw.get()), "C");
  EXPECT_EQ(sw->swallowCount, 0);
  EXPECT_EQ(MergeRewardItemPool::FindSwallowPrefabFromPool("Loot_Self", sw.get()), "");
}

TEST_F(LootTest, RandomItemPonds) {
  // Rows with the same PondID join one pool. The text "x" and a missing PondID both end up under
  // key 0, hence two pools from four rows.
  RandomItemPondConfig::LoadDefinitions(Json(R"({"RandomItemPond":{
    "1":{"PondID":7,"Item":"A","Num":2,"SameKind":"k"},
    "2":{"PondID":7,"Item":"B","Num":""},
    "3":{"PondID":"x","Item":"C","Num":1},
    "4":{"Item":"D","Num":1}}})"));
  auto& d = RandomItemPondConfig::randomItemDict();
  ASSERT_EQ(d.size(), 2u);
  ASSERT_EQ(d[7]->rewardItemsList.size(), 2u);
  EXPECT_EQ(d[7]->rewardItemsList[0]->rewardItem, MergeRewardItem("A", 2));
  EXPECT_EQ(d[7]->rewardItemsList[1]->itemNum, 0);
  EXPECT_EQ(d[0]->rewardItemsList[0]->itemPrefabName, "C");
  std::map<std::string, int> counts;
  // A and B come out about equally often although their Num values are 2 and 0, so Num is an
  // amount and not a weight.
  for (int i = 0; i < 400; ++i) ++counts[d[7]->GetRandomRewardItem().name];
  EXPECT_NEAR(counts["A"], 200, 50);
  EXPECT_EQ(RandomItemPool(1).GetRandomRewardItem(), MergeRewardItem());
}

}  // namespace
}  // namespace kastel::test
