#include <gtest/gtest.h>

#include "board/model/MapEditSystem.h"
#include "board/panels/UIPanel_TestMap.h"
#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "harness/Harness.h"

namespace kastel::test {
namespace {

class TestMapPanelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    UIPanel_TestMap::Register();
    MapEditGrid::Register();
  }
};

TEST_F(TestMapPanelTest, ShippedLayoutBindsEveryField) {
  std::string error;
  engine::GameObject* go = engine::PrefabLoader::Instantiate("UIPanel_TestMap", nullptr, &error);
  ASSERT_TRUE(go) << error;
  auto* p = go->GetComponent<UIPanel_TestMap>();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->img_MapBg && p->dropdown_Map && p->btn_Restart && p->btn_Edit && p->btn_Create);
  EXPECT_TRUE(p->input_GridX && p->input_GridY && p->editGrid && p->gridTemplate && p->input_ItemName);
  EXPECT_TRUE(p->toggle_Active && p->toggle_Lock && p->toggle_InBox && p->btn_Reset && p->btn_Confirm);
  // The cell template is the editor's cell view, hidden until cells are made from it.
  auto* cell = p->gridTemplate->GetComponent<MapEditGrid>();
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->itemRoot && cell->txt_grid && cell->lockIcon && cell->InBox);
  EXPECT_FALSE(p->gridTemplate->activeSelf());
  // The fields of a clone point into the clone, not into the cached template.
  EXPECT_EQ(p->btn_Confirm->gameObject()->transform()->parent(), go->transform());
  EXPECT_FALSE(p->mergeController);  // set by a board controller, none here
}

// The test panel answers every board relay and does nothing with it, so a controller can report to
// it as to the real board panel.
TEST_F(TestMapPanelTest, EveryBoardRelayIsANoOp) {
  engine::GameObject* go = engine::PrefabLoader::Instantiate("UIPanel_TestMap");
  ASSERT_TRUE(go);
  UIMergeBase* base = go->GetComponent<UIPanel_TestMap>();
  ASSERT_TRUE(base);
  size_t children = go->transform()->childCount();
  base->RefreshSelectItemInfo();
  base->FixSellItem();
  base->RefreshRewardBox();
  base->RefreshStoreEffect(true);
  base->RefreshBottomStore(-1, true);
  base->ShowNewDiscoveryView("Fruit_1");
  base->DestroyTaskItemById("task_1");
  base->SetNeedleNum();
  base->TryTweenTaskBack();
  RunFrames(2);
  EXPECT_EQ(go->transform()->childCount(), children);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(engine::GameObject::Find("UIPanel_TestMap(Clone)"), go);
}

}  // namespace
}  // namespace kastel::test
