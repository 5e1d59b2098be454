/*
 * Runs board items through neighbour scans, booster influence on countdowns, booster expiry and
 * swallowing, and compares the resulting dates and counters with exact values. The fixture loads a
 * small catalogue and makes an empty 7 x 8 board the one in play; tests place items on it and keep
 * the returned records. Time is moved on the virtual clock, and the influence is then applied by
 * calling the check by hand, so the order of placing, starting, advancing and checking decides
 * each expected date.
 */
#include "BoardTestSupport.h"

namespace kastel::test {
namespace {

class BoosterTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // The catalogue goes in before any item is made, because Item() looks its definition up by
    // name.
    LoadCatalogue(R"({
      "1":{"PrefabName":"Lamp","Categories":"booster","Parameters":300},
      "2":{"PrefabName":"Pot","Categories":"container","CreateCount":1,"LoopTime":1,"LoopCD":100},
      "3":{"PrefabName":"Chest","Categories":"finiteContainer","BoxOpenTime":100},
      "4":{"PrefabName":"Task","Categories":"taskBox","BoxOpenTime":100},
      "5":{"PrefabName":"A","Categories":"simple"},
      "6":{"PrefabName":"SwC","Categories":"swallowC","EatenProps":"A,2;B,1","LoopTime":3},
      "7":{"PrefabName":"SwZ","Categories":"swallowZ","EatenProps":"A,1","LoopCD":600,"LoopTime":2,"CreateCount":2}
    })");
    board = PlayBoard(7, 8);
  }
  // Returns the same record the board was given, so a test can change it or read it after the
  // board has worked on it.
  std::shared_ptr<MergeItemData> Put(const std::string& name, Vector2Int pos) {
    auto d = Item(name, pos);
    board->ChangeItemData(pos, d);
    return d;
  }
  // Borrowed: the level registry owns the map.
  MergeMapData* board = nullptr;
};

TEST_F(BoosterTest, NeighbourScans) {
  std::vector<Vector2Int> cells;
  Item("A", {4, 4})->CalculateAroundAllGrid(cells);
  EXPECT_EQ(cells.size(), 8u);
  EXPECT_EQ(cells.front(), (Vector2Int{3, 3}));
  EXPECT_EQ(cells.back(), (Vector2Int{5, 5}));
  // The same vector is passed again: 3 cells after 8 show that the scan starts its result afresh.
  // Cells off the board are left out at the corner.
  Item("A", {1, 1})->CalculateAroundAllGrid(cells);
  EXPECT_EQ(cells.size(), 3u);
  auto centre = Put("A", {2, 2});
  Put("A", {1, 1});
  Put("A", {3, 3});
  std::vector<std::shared_ptr<MergeItemData>> around;
  centre->CalculateAroundGridItem(around);
  EXPECT_EQ(around.size(), 2u);
  EXPECT_EQ(centre->CalculateEmptyGrid().size(), 6u);
  // This item is never put on the board; the scan works from its position alone.
  EXPECT_EQ(Item("A", {6, 6})->CalculateEmptyGrid().size(), 8u);
}

TEST_F(BoosterTest, InfluenceHalvesOnceAndCreditsHalfTheTime) {
  auto pot = Put("Pot", {2, 2});
  pot->ChargeFinishDate = Now().AddSeconds(100);
  auto lamp = Put("Lamp", {3, 3});
  auto lamp2 = Put("Lamp", {1, 1});
  lamp->StartUpBooster();
  clock().Advance(10);
  lamp2->StartUpBooster();  // the later of the two ends counts
  EXPECT_TRUE(pot->CheckAffectByBooster());
  // The first lamp ends at 300 s and the second, started at 10 s, at 310 s, which is 300 s from
  // now.
  EXPECT_EQ(pot->boosterAffectEndTime, Now().AddSeconds(300));
  clock().Advance(10);
  EXPECT_TRUE(pot->CheckAffectByBooster());
  // 80 s were left: 5 s credited, then halved.
  EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(37.5));
  EXPECT_TRUE(pot->ISReduceCD);
  clock().Advance(10);
  pot->CheckAffectByBooster();
  // 27.5 s were left and half of the 10 s passed is credited, giving 22.5.
  EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(22.5));  // not halved again

  auto chest = Put("Chest", {5, 5});
  chest->StartOpenDelay();
  auto task = Put("Task", {5, 6});
  task->StartOpenDelay();
  // (6, 6) touches both boxes, while the two earlier lamps are out of their reach.
  Put("Lamp", {6, 6})->StartUpBooster();
  // This first check opens the influence; the credit at the next one is counted from here.
  chest->CheckAffectByBooster();
  task->CheckAffectByBooster();
  clock().Advance(10);
  chest->CheckAffectByBooster();
  task->CheckAffectByBooster();
  // 90 s left, less 5 s credited, is 85, and half of that is 42.5.
  EXPECT_EQ(chest->boxOpenDelayEndTime, Now().AddSeconds(42.5));
  EXPECT_EQ(task->boxOpenDelayEndTime, Now().AddSeconds(85));  // credited, never halved
}

TEST_F(BoosterTest, TheReducedMarkEndsWithItsCountdown) {
  auto pot = Put("Pot", {2, 2});
  pot->ChargeFinishDate = Now().AddSeconds(100);
  auto lamp = Put("Lamp", {3, 3});
  lamp->StartUpBooster();
  pot->CheckAffectByBooster();
  clock().Advance(1);
  pot->CheckAffectByBooster();
  ASSERT_TRUE(pot->ISReduceCD);
  // Taking the lamp off the board is what ends the influence; its own 300 s are far from over.
  board->ChangeItemData({3, 3}, nullptr);
  clock().Advance(1);
  pot->CheckAffectByBooster();  // no booster around any more: the influence ends
  ASSERT_TRUE(pot->ISReduceCD);
  clock().Advance(60);                      // the halved countdown ran out
  pot->SpawnOneItem_ByInfiniteContainer();  // catch-up, then the charge is opened: a new countdown
  ASSERT_TRUE(pot->IsInCD());
  auto end = pot->ChargeFinishDate;
  ASSERT_EQ(end, Now().AddSeconds(100));
  // The mark belongs to the old countdown, so this check drops it and leaves the new end date
  // alone.
  pot->CheckAffectByBooster();  // no booster around
  EXPECT_EQ(pot->ChargeFinishDate, end);
  EXPECT_FALSE(pot->ISReduceCD);
}

TEST_F(BoosterTest, BoosterLife) {
  auto lamp = Put("Lamp", {3, 3});
  EXPECT_FALSE(lamp->IsBoosterStart());
  EXPECT_FALSE(lamp->CheckBoosterDie());
  lamp->StartUpBooster();
  EXPECT_TRUE(lamp->IsBoosterStart());
  // Exactly the lifetime from Parameters: the end moment itself already counts as dead.
  clock().Advance(300);
  EXPECT_TRUE(lamp->CheckBoosterDie());
  // A lock keeps even an expired booster from dying.
  lamp->IsLocked = true;
  EXPECT_FALSE(lamp->CheckBoosterDie());
}

TEST_F(BoosterTest, SwallowPhases) {
  auto c = Item("SwC");
  c->canSwallow = true;
  EXPECT_EQ((*c->curSwallowItemDic), (SwallowDic{{"A", 2}, {"B", 1}}));
  EXPECT_TRUE(c->SwallowMergeItem("A"));
  EXPECT_TRUE(c->SwallowMergeItem("A"));
  // Both wanted A's are already in, so a third is refused; C was never wanted.
  EXPECT_FALSE(c->SwallowMergeItem("A"));
  EXPECT_FALSE(c->SwallowMergeItem("C"));
  EXPECT_TRUE(c->SwallowMergeItem("B"));
  EXPECT_FALSE(c->canSwallow);
  // Completing the wants fills all the charges that LoopTime gives.
  EXPECT_EQ(c->totalChargedCount, 3);
  EXPECT_EQ(c->swallowCount, 3);
  EXPECT_EQ((*c->swallowedItemDic)["A"], 0);  // the next phase's wants are drawn

  for (bool pass : {false, true}) {
    battlePass = pass;
    auto z = Item("SwZ");
    z->canSwallow = true;
    // A leftover count, there to show that finishing a phase resets it.
    z->autoSpawnCount = 3;
    EXPECT_TRUE(z->SwallowMergeItem("A"));
    EXPECT_EQ(z->totalChargedCount_Auto, 1);
    EXPECT_EQ(z->autoSpawnCount, 0);
    // LoopCD is 600, halved while the battle pass is paid.
    EXPECT_EQ(z->ChargeFinishDate_Auto, Now().AddSeconds(pass ? 300 : 600));
  }
  // An item with no wants counts as full.
  EXPECT_TRUE(Item("A")->IsFullSwallow());
}

}  // namespace
}  // namespace kastel::test
