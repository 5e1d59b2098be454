// The dormant spin-wheel pieces: nothing in the game loads the table or places the views, so these
// are reached only here, through the table loader and the shipped prefabs.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "events/festival/SpinWheel.h"
#include "progress/TaskGoalsManager.h"
#include "src/progress/ProgressTestSupport.h"
#include "startup/GameBoot.h"

namespace kastel::test {
namespace {

// Covers the table loader on literal JSON, then two views spawned from prefabs and driven by hand
// with Tick and SetData.
class SpinWheelTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    GameBoot::RegisterScripts();
  }
  // Returns null when the prefab fails to load or lacks the component, so callers assert on the
  // pointer before using it. A load failure also reports the loader's own error text.
  template <class C>
  static C* Spawn(const std::string& key) {
    std::string error;
    const engine::GameObject* tpl = engine::PrefabLoader::Load(key, &error);
    EXPECT_TRUE(tpl) << error;
    return tpl ? engine::GameObject::Instantiate(*tpl)->GetComponent<C>() : nullptr;
  }
};

TEST_F(SpinWheelTest, TheTableLoadsItsRowsWithDefaultsAndRefusesTwoRoots) {
  // Rows are stored under their ID, not their outer key: row "1" becomes d[3]. Row "2" shows the
  // fallbacks: unreadable weight gives 0, missing Unlock gives -1 and missing Close gives 99.
  ASSERT_TRUE(SpinWheelDefinition::Init(Json(R"({"MergeSpinWheelConfig":{
      "1":{"ID":"3","Save ID":"30","SetID":"Loot_Chest","weight":"5","Unlock":"4","Close":"12","Cost":"gems,25"},
      "2":{"ID":"4","weight":"x"},
      "3":{"SetID":"no id: skipped"}}})")));
  auto& d = SpinWheelDefinition::DefinitionDict();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[3].pondID, "Loot_Chest");
  EXPECT_EQ(d[3].weight, 5);
  EXPECT_EQ(SpinWheelDefinition::cost, 25);
  EXPECT_EQ(d[4].weight, 0);
  EXPECT_EQ(d[4].unlock, -1);
  EXPECT_EQ(d[4].close, 99);
  // Both bounds are inclusive: level 4 already unlocks a row with Unlock 4, and level 12 already
  // closes one with Close 12.
  TaskGoalsManager::Instance()->curLevelIndex = 4;
  EXPECT_TRUE(d[3].Isunlock());
  EXPECT_FALSE(d[3].IsClose());
  TaskGoalsManager::Instance()->curLevelIndex = 12;
  EXPECT_TRUE(d[3].IsClose());
  EXPECT_FALSE(SpinWheelDefinition::Init(Json(R"({"MergeSpinWheelConfig":{"1":{"ID":"3"}}})")));  // a repeated id

  // Emptied first because Init adds to the rows already held, which is why the repeated id 3 was
  // refused above. With two roots Init still answers true but loads nothing, so its result alone
  // does not prove that rows arrived.
  d.clear();
  EXPECT_TRUE(SpinWheelDefinition::Init(Json(R"({"A":{"1":{"ID":"1"}},"B":{"1":{"ID":"2"}}})")));
  EXPECT_TRUE(d.empty());
}

TEST_F(SpinWheelTest, TheIconTurnsAndBlinksInTwoHalvesAndTheCellShowsCountsFromTwo) {
  auto* icon = Spawn<UIIcon_SpinWheel>("UIIcon_SpinWheel");
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->lightOnArray.size(), 8u);
  auto lit = [&] {
    std::string s;
    for (auto* g : icon->lightOnArray) s += g->activeSelf() ? '1' : '0';
    return s;
  };
  // A quarter second turns the wheel by -7.5 degrees, which is 30 degrees per second.
  icon->Tick(0.25f);
  EXPECT_FLOAT_EQ(icon->spinTran->localEulerAngles().z, -7.5f);
  icon->Tick(0.25f);
  EXPECT_EQ(lit(), "10101010");
  for (size_t k = 0; k < 8; ++k) EXPECT_NE(icon->lightOnArray[k]->activeSelf(), icon->lightOffArray[k]->activeSelf());
  // Half a second more, one second in total, swaps which alternate lamps are lit.
  icon->Tick(0.5f);
  EXPECT_EQ(lit(), "01010101");

  auto* cell = Spawn<UI_Spin_Item>("UI_Spin_Item");
  ASSERT_TRUE(cell);
  cell->SetData("Chest_1", 1);
  EXPECT_EQ(cell->lbl_Count->text, "");
  cell->SetData("Chest_1", 3);
  EXPECT_EQ(cell->lbl_Count->text, "3");
  RunFrames(1);  // the replaced picture goes at the frame's end
  EXPECT_EQ(cell->iconRoot->childCount(), 1);
}

}  // namespace
}  // namespace kastel::test
