/*
 * Checks how producing items spend charges and win them back over time, with a clock the tests
 * move by hand. A tap uses up a piece of an opened charge, and a countdown runs while the stock is
 * below full. A later refresh call turns the elapsed time into charges, so the tests move the
 * clock first and refresh after. ClearCD cuts countdowns short and GetClearCDCost prices that.
 */
#include "BoardTestSupport.h"

namespace kastel::test {
namespace {

class ProductionTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    // For a container, CreateCount is the pieces in one charge and LoopTime the most charges it
    // holds: Pot gives 3 pieces a charge and stores 2. LoopCD is the seconds one charge takes to
    // return.
    LoadCatalogue(R"({
      "1":{"PrefabName":"Pot","Categories":"container","CreateCount":3,"LoopTime":2,"LoopCD":100,"ResetCDCost":10},
      "2":{"PrefabName":"Pot3","Categories":"container","CreateCount":2,"LoopTime":3,"LoopCD":100},
      "3":{"PrefabName":"Tree","Categories":"produced","CreateCount":2,"LoopTime":3,"LoopCD":100},
      "4":{"PrefabName":"Chest","Categories":"finiteContainer","BoxOpenTime":60,"CreateCount":2,"LoopTime":1},
      "5":{"PrefabName":"Task","Categories":"taskBox","BoxOpenTime":60,"UnlockChapter":"2,Loot_Low;5,Loot_High"},
      "6":{"PrefabName":"Sleepy","Categories":"wake","CreateCount":2,"LoopTime":1,"LoopCD":30},
      "7":{"PrefabName":"Switch","Categories":"modelSwitch","Pond":"A;B","CreateCount":"2;3","Parameters":50},
      "8":{"PrefabName":"Zed","Categories":"swallowZ","CreateCount":2,"LoopTime":3,"LoopCD":600},
      "9":{"PrefabName":"Big","Categories":"container","LoopCD":86400,"LoopTime":1,"CreateCount":1,"ResetCDCost":100000}
    })");
    PlayBoard();
  }
  // A producer as a layout would place it: full of charges.
  std::shared_ptr<MergeItemData> Full(const std::string& name) {
    auto d = Item(name);
    d->totalChargedCount = Def(name)->TotalChargeCount;
    return d;
  }
};

TEST_F(ProductionTest, ContainerTapsChargesAndCountdown) {
  auto pot = Full("Pot");
  // With no charge open, a tap takes one from stock and gives its first piece: charges go from 2
  // to 1, and 3 - 1 = 2 pieces remain. The stock is no longer full, so the countdown starts.
  pot->SpawnOneItem_ByInfiniteContainer();
  EXPECT_EQ(pot->totalChargedCount, 1);
  EXPECT_EQ(pot->chargeRemainUseTimes, 2);
  EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(100));
  pot->SpawnOneItem_ByInfiniteContainer();
  pot->SpawnOneItem_ByInfiniteContainer();
  EXPECT_EQ(pot->spawnCount, 2);
  EXPECT_EQ(pot->chargeRemainUseTimes, 0);
  // The countdown is running, but a charge is still in stock, so the pot does not count as cooling
  // down.
  EXPECT_FALSE(pot->IsInCD());
  pot->SpawnOneItem_ByInfiniteContainer();  // opens the last charge
  EXPECT_EQ(pot->totalChargedCount, 0);
  EXPECT_EQ(pot->chargeRemainUseTimes, 2);
  EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(100));  // the running countdown keeps its end
  battlePass = true;
  LoadCatalogue(R"({"x":{"PrefabName":"Odd","Categories":"container","LoopCD":301}})");
  EXPECT_EQ(Def("Odd")->ChargeLoopCDSecond(), 150);
}

TEST_F(ProductionTest, CatchUpAfterAbsence) {
  struct Row {
    double away;
    int32_t charges;
    double nextEndFromStart;  // seconds after the countdown started; < 0: no countdown
  };
  // The next end follows from the old end, not from the return: after 150 seconds one charge is
  // back and the next is due at 200, not 250. By 250 the second has filled the pot and the
  // countdown ends; a longer absence adds nothing.
  const Row rows[] = {{50, 0, 100}, {100, 1, 200}, {150, 1, 200}, {250, 2, -1}, {1e6, 2, -1}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.away);
    auto pot = Item("Pot");
    auto start = Now();
    pot->ChargeFinishDate = start.AddSeconds(100);
    pot->chargeRemainUseTimes = 1;
    clock().Advance(row.away);
    pot->TryRefreshChargeDate_ByInfiniteContainer();
    EXPECT_EQ(pot->totalChargedCount, row.charges);
    if (row.nextEndFromStart < 0) {
      EXPECT_EQ(pot->ChargeFinishDate, MergeItemData::MaxDate());
      EXPECT_EQ(pot->chargeRemainUseTimes, 0);  // reaching full drops what was left of a charge
    } else {
      EXPECT_EQ(pot->ChargeFinishDate, start.AddSeconds(row.nextEndFromStart));
      EXPECT_EQ(pot->chargeRemainUseTimes, 1);
    }
    clock().Advance(-row.away);
  }

  // Automatic production: one charge at once, the rest one interval each.
  auto tree = Item("Tree");
  tree->totalChargedCount_Auto = 1;
  tree->SpawnOneItem_ByAutoContainer();
  EXPECT_EQ(tree->chargeRemainUseTimes_Auto, 1);
  EXPECT_EQ(tree->ChargeFinishDate_Auto, Now().AddSeconds(100));
  // In 230 seconds the countdowns ending at 100 and 200 pass and give two charges; the one ending
  // at 300 has 70 left.
  clock().Advance(230);
  tree->TryRefreshChargeDate_ByAutoContainer();
  EXPECT_EQ(tree->totalChargedCount_Auto, 2);
  EXPECT_EQ(tree->ChargeFinishDate_Auto, Now().AddSeconds(70));
  EXPECT_EQ(tree->autoSpawnCount, 1);
}

TEST_F(ProductionTest, FinishAndShortenCountdowns) {
  auto pot = Item("Pot3");
  pot->ChargeFinishDate = Now().AddSeconds(80);
  EXPECT_TRUE(pot->IsInCD());
  pot->ClearCD();
  pot->TryRefreshChargeDate_ByInfiniteContainer();
  EXPECT_EQ(pot->totalChargedCount, 2);
  EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(100));

  auto chest = Item("Chest");
  chest->totalChargedCount = 1;
  EXPECT_FALSE(chest->CanSpawnItem_ByContainer());  // closed until its open countdown ran
  chest->StartOpenDelay();
  EXPECT_TRUE(chest->IsInCD());
  EXPECT_FALSE(chest->CanSpawnItem_ByContainer());
  chest->ClearCD(20, false, false);
  EXPECT_EQ(chest->boxOpenDelayEndTime, Now().AddSeconds(40));
  chest->ClearCD();
  EXPECT_FALSE(chest->IsInOpenDelay());
  EXPECT_TRUE(chest->CanSpawnItem_ByContainer());
  chest->SpawnOneItem_ByFiniteContainer();
  chest->SpawnOneItem_ByFiniteContainer();
  EXPECT_TRUE(chest->IsSpawnFinish_ByFiniteContainer());

  // Level 3 is above the 2 of the first pair and within the 5 of the second, so Loot_High is
  // chosen and stored on the record when opening starts.
  orderLevel = 3;
  auto task = Item("Task");
  task->StartOpenDelay();
  EXPECT_EQ(task->firstOpenTaskBoxPond, "Loot_High");
  clock().Advance(30);
  task->ClearCD(30, false, false);
  // Half of the 60 seconds has run and the other 30 are cut, so the end becomes MinDate, not the
  // current time.
  EXPECT_EQ(task->boxOpenDelayEndTime, MergeItemData::MinDate());

  auto sleepy = Item("Sleepy");
  sleepy->totalChargedCount = 1;
  sleepy->ChargeFinishDate = Now().AddSeconds(30);
  EXPECT_FALSE(sleepy->CanSpawnItem_ByContainer());
  sleepy->ClearCD(100, false, false);
  EXPECT_TRUE(sleepy->CanSpawnItem_ByContainer());
}

TEST_F(ProductionTest, PriceOfFinishingNow) {
  struct Row {
    double left;
    int32_t gems;
    double endAfter;
  };
  // A full 100 seconds costs 10 gems, so 25 seconds come to 2.5 and are charged as 3. A countdown
  // of 500 is longer than LoopCD, and asking the price shortens it to 100 on the record itself.
  const Row rows[] = {{25, 3, 25}, {100, 10, 100}, {500, 10, 100}, {0.5, 0, 0.5}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.left);
    auto pot = Item("Pot");
    pot->ChargeFinishDate = Now().AddSeconds(row.left);
    EXPECT_EQ(pot->GetClearCDCost(), row.gems);
    EXPECT_EQ(pot->ChargeFinishDate, Now().AddSeconds(row.endAfter));
  }
  auto full = Item("Pot");
  full->totalChargedCount = 2;
  EXPECT_EQ(full->GetClearCDCost(), 0);
  // 100000 gems a day for 86000 seconds: the product passes 32 bits.
  auto big = Item("Big");
  big->ChargeFinishDate = Now().AddSeconds(86000);
  EXPECT_NEAR(big->GetClearCDCost(), 100000.0 * 86000 / 86400, 2.0);
}

TEST_F(ProductionTest, ModelSwitchAndSwallowEnd) {
  auto sw = Item("Switch");
  sw->IsInBox = true;
  sw->CheckModelSwitch();
  EXPECT_EQ(sw->modelSwitchStartTime, MergeItemData::MinDate());  // not while boxed
  sw->IsInBox = false;
  // The first check out of the box only starts the clock; the switch comes with a check 50 seconds
  // later, the value in Parameters.
  sw->CheckModelSwitch();
  EXPECT_EQ(sw->modelSwitchStartTime, Now());
  // The first form's CreateCount is 2, so two taps use it up. The change sets spawnCount back to
  // 0, and the second form can give pieces again.
  sw->SpawnOneItem_ByModelSwitch();
  sw->SpawnOneItem_ByModelSwitch();
  EXPECT_TRUE(sw->IsSpawnFinish_ByModelSwitch());
  clock().Advance(50);
  sw->CheckModelSwitch();
  EXPECT_TRUE(sw->modelSwitchChanged);
  EXPECT_EQ(sw->spawnCount, 0);
  EXPECT_TRUE(sw->CanSpawnItem_ByContainer());
  EXPECT_FALSE(sw->IsInCD());

  auto zed = Item("Zed");
  for (int i = 1; i <= 6; ++i) {
    // Zed is finished after CreateCount times LoopTime, 2 * 3 = 6 pieces, and not one earlier.
    zed->autoSpawnCount = i;
    EXPECT_EQ(zed->IsSpawnFinish_BySwallowZ(), i == 6) << i;
  }
}

}  // namespace
}  // namespace kastel::test
