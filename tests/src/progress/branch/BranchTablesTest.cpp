/*
 * Tests the branch quest's tables in three steps: the season table built into the code, the
 * reading of hand-written sheet rows, and the shipped data of variants 4 to 8. The fixture loads
 * the shipped tables before each test, and the reading test clears a dictionary before filling it
 * with its own JSON. Tasks and milestone ladders are both kept per board type, so checks go from a
 * type to its rows.
 */
#include <set>

#include "BranchTestSupport.h"
#include "core/BoardText.h"

namespace kastel::test {
namespace {

class BranchTablesTest : public BranchTest {};

TEST_F(BranchTablesTest, TheSeasonTableIsBuiltInAndRotatesOverFourToEight) {
  auto& rows = BranchControlDefinition::TotalBranchCnfDict();
  ASSERT_EQ(rows.size(), 8u);
  for (int v = 1; v <= 8; ++v) {
    const BranchControlDefinition* r = BranchControlDefinition::Find(v);
    ASSERT_TRUE(r) << v;
    EXPECT_EQ(r->BranchId, "100" + std::to_string(v));
    EXPECT_EQ(r->Title, "Obj/SpurLine/SpurLine" + std::to_string(v) + "Title");
  }
  EXPECT_EQ(BranchControlDefinition::Find(2)->BranchType, MergeLevelType::branch_halloween);
  EXPECT_EQ(BranchControlDefinition::Find(8)->BranchType, MergeLevelType::branch_SpurLine8);
  // Variants 1 to 3 stay in the table but out of the rotation; the vector comparison also fixes
  // the order.
  EXPECT_EQ(BranchControlDefinition::OpenBranchList(), (std::vector<int32_t>{4, 5, 6, 7, 8}));
}

TEST_F(BranchTablesTest, SheetCellsReadAsTheirFormsSay) {
  BranchDefinition::allBranchdefDic().clear();
  // Rows 1 and 3 spell the type as spurline4 and SpurLine4 yet land on one board, so the match
  // ignores case. The second document, with two empty members, adds no row to that board.
  BranchDefinition::Init({Json(R"({"MergeSpurLine":{
      "1":{"ID":"a","ActivityType":"spurline4","Aim1":"Flower_3,2","Aim2":"bad","Reward1":"points,5",)"
                               R"("Reward2":"coins,x","Next":"b;c;"},
      "2":{"ID":"b","ActivityType":"Nowhere","Aim1":"Fruit_1,1"},
      "3":{"ID":"a","ActivityType":"SpurLine4","Aim1":"Fruit_2,1","Picture Name":"Chef","CharacterPic":"Chef",)"
                               R"("Text":"t"}}})"),
                          Json(R"({"A":{},"B":{}})")});
  auto& board = BranchDefinition::allBranchdefDic()[MergeLevelType::branch_SpurLine4];
  ASSERT_EQ(board.size(), 1u);  // the second "a" replaced the first in place
  const BranchDefinition* a = BranchDefinition::Find(MergeLevelType::branch_SpurLine4, "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->needItemList, (std::vector<MergeRewardItem>{{"Fruit_2", 1}}));
  EXPECT_EQ(a->characterPic, "Chef");
  // Nowhere matches no board type, so its row is filed under none instead of being dropped.
  ASSERT_TRUE(BranchDefinition::Find(MergeLevelType::none, "b"));

  BranchDefinition::allBranchdefDic().clear();
  BranchDefinition::Init({Json(R"({"MergeSpurLine":{"1":{"ID":"a","ActivityType":"SpurLine4","Aim1":"Flower_3,2",
      "Aim2":"bad","Reward1":"points,5","Reward2":"coins,x","Next":"b;c;"}}})")});
  a = BranchDefinition::Find(MergeLevelType::branch_SpurLine4, "a");
  ASSERT_TRUE(a);
  // An aim cell is a name and a count: Flower_3,2 becomes two of Flower_3. A cell without a count
  // (bad) or with a non-numeric one (coins,x) is skipped.
  EXPECT_EQ(a->needItemList, (std::vector<MergeRewardItem>{{"Flower_3", 2}}));
  EXPECT_EQ(a->rewardItemList, (std::vector<MergeRewardItem>{{"points", 5}}));
  // The split keeps the empty part after the last semicolon, so b;c; gives three ids.
  EXPECT_EQ(a->nextIdList, (std::vector<std::string>{"b", "c", ""}));
  EXPECT_EQ(a->PointsReward(), 5);

  BranchRewardDefinition::BranchRewardDict().clear();
  BranchRewardDefinition::LoadDefinition({Json(R"({"MergeSpurLineReward":{
      "1":{"ActivityType":"SpurLine5","CountPoints":"10","Reward1":"coins,5","Reward2":"gems,2,"},
      "2":{"ActivityType":"SpurLine5","CountPoints":"x","Reward1":"Chest_1,1,RARE","Reward2":"energy,3,shiny"},
      "3":{"CountPoints":"7","Reward1":"coins,5,"}}})")});
  auto* ladder = BranchRewardDefinition::Ladder(MergeLevelType::branch_SpurLine5);
  ASSERT_TRUE(ladder);
  ASSERT_EQ(ladder->size(), 2u);
  EXPECT_EQ((*ladder)[0].goalPoint, 10);
  EXPECT_EQ((*ladder)[0].rewardDataList, (std::vector<MergeRewardItem>{{"gems", 2}}));  // two parts: ignored
  EXPECT_EQ((*ladder)[0].rewardRareNumList, (std::vector<int32_t>{0}));
  // The goal x reads as 0, yet the row stays second: rows keep sheet order and are not sorted by
  // goal.
  EXPECT_EQ((*ladder)[1].goalPoint, 0);
  EXPECT_EQ((*ladder)[1].rewardRareNumList, (std::vector<int32_t>{1, 0}));
  // Row 3 has no ActivityType. It still adds an entry under none, but its goal of 7 and its
  // three-part reward do not reach that entry.
  auto& none = BranchRewardDefinition::BranchRewardDict()[MergeLevelType::none];
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].goalPoint, 0);
  EXPECT_TRUE(none[0].rewardDataList.empty());
}

// The shipped ladders and tasks of the rotation boards: three to five rising milestones, three-part
// reward cells that name catalogue items or currencies, tasks that ask for what the board yields.
TEST_F(BranchTablesTest, TheShippedRotationBoardsArePlayable) {
  const std::set<std::string> words = {"coins", "gems", "energy", "exp", "points"};
  auto known = [&](const MergeRewardItem& r) { return words.count(BoardText::ToLower(r.name)) || Def(r.name); };
  auto* lootRef = LootTable::LootTableDic().Find("Loot_Spur");
  ASSERT_TRUE(lootRef);
  const auto& loot = (*lootRef)->pool.rewardItemsList;
  for (int v = 4; v <= 8; ++v) {
    MergeLevelType board = BranchControlDefinition::Find(v)->BranchType;
    SCOPED_TRACE(v);
    auto goals = Goals(board);
    EXPECT_GE(goals.size(), 3u);
    EXPECT_LE(goals.size(), 5u);
    // Sorted with no equal neighbours means strictly rising: 10, 20, 20 passes the first check and
    // fails the second.
    EXPECT_TRUE(std::is_sorted(goals.begin(), goals.end()) &&
                std::adjacent_find(goals.begin(), goals.end()) == goals.end());
    for (auto& m : *BranchRewardDefinition::Ladder(board)) {
      EXPECT_FALSE(m.rewardDataList.empty());
      for (auto& r : m.rewardDataList) EXPECT_TRUE(known(r)) << r.name;
    }
    auto& tasks = BranchDefinition::allBranchdefDic()[board];
    EXPECT_GE(tasks.size(), 1u);
    for (auto& [id, t] : tasks) {
      for (auto& r : t.rewardItemList) EXPECT_TRUE(known(r)) << r.name;
      for (auto& need : t.needItemList) {
        auto d = Def(need.name);
        ASSERT_TRUE(d) << need.name;
        // Each aim is on a chain that the board's producer yields.
        bool yielded = false;
        // The match is by chain, not by name, so an aim of a higher level passes when the loot
        // holds another item of its chain. Loot names outside the catalogue are skipped.
        for (auto& e : loot)
          if (auto first = Def(e.rewardItem.name); first && first->ChainObj == d->ChainObj) yielded = true;
        EXPECT_TRUE(yielded) << need.name;
      }
    }
    // The board starts with the producer, and its stars pay branch points when collected.
    auto layout = MapDefinition::TotalDefinitionsDict().Find(MergeLevelManager::GetLevelNameByLevelType(board));
    ASSERT_TRUE(layout);
    bool producer = false;
    for (auto& [pos, item] : (*layout)->itemDataDict) producer |= item && item->PrefabName == "SpurBox_1";
    EXPECT_TRUE(producer);
  }
  for (int lv = 1; lv <= 4; ++lv) {
    auto star = Def("SpurStar_" + std::to_string(lv));
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->Strength.IsRewardSubEXP());
  }
  // Here a reward must be a catalogue item; the currency words that known accepts are not tried.
  for (auto& r : branch().GuaranteedRewards) EXPECT_TRUE(Def(r.name)) << r.name;
}

}  // namespace
}  // namespace kastel::test
