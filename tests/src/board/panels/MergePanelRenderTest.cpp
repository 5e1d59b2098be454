/*
 * Draws the board panel and its popups over a filled fixture board and saves each as a picture in
 * the renders folder beside the tests. The model is filled first and the panel opened after, so
 * that the panel builds its cells from the stored items and the reward box. Pictures are not
 * compared with a reference: a test fails when a panel does not open, a named part is absent or a
 * file cannot be written, and the look is left to the eye.
 */
#include <filesystem>

#include "PanelTestSupport.h"
#include "board/panels/ItemTipData.h"
#include "board/panels/PanelAssets.h"
#include "board/panels/UIPanel_Store.h"
#include "core/GameTerms.h"
#include "engine/render/Texture.h"
#include "game/BoardHooks.h"

namespace kastel::test {
namespace {

class MergePanelRenderTest : public MergePanelTest {
 protected:
  // The floor the board view would lay under the items: 7 x 8 tiles in the board area.
  void DrawFloor(UIPanel_Merge* p) {
    // The tiles hang from the top centre of the board area, so the panel must be open before this
    // runs. Column 4 is the middle: x = 1 gives (1 - 4) * 150 = -450 and x = 7 gives 450. Row 1
    // lies at -(0.5 * 150) - 20 = -95, and later rows go down by 150.
    engine::Transform* area = p->vertical_layout.get();
    const float cell = 150;
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 7; ++x) {
        auto* go = engine::GameObject::CreateChild(area, "Tile", true);
        go->rectTransform()->anchorMin = go->rectTransform()->anchorMax = {0.5f, 1};
        // Four units less than the cell's pitch leave a thin gap between neighbouring tiles.
        go->rectTransform()->sizeDelta = {cell - 4, cell - 4};
        go->rectTransform()->anchoredPosition = {(x - 4) * cell, -(y - 0.5f) * cell - 20};
        // The parity of x + y makes the chequer: (1, 1) sums to 2 and is light, (2, 1) sums to 3
        // and is dark.
        go->AddComponent<engine::Image>()->SetSpriteKey((x + y) % 2 ? "UI[Tile_Dark]" : "UI[Tile_Light]");
        auto it = map->itemDataDict.find({x, y});
        // A cell can be missing from the dictionary or hold a null record; both draw a bare tile.
        if (it != map->itemDataDict.end() && it->second)
          PanelAssets::ItemIcon(it->second->PrefabName, go->transform(), cell - 20);
      }
  }
  // Searches depth first, beginning with t itself, and does not ask whether a part is active, so
  // hidden parts count as present.
  static bool Named(const engine::Transform* t, const std::string& name) {
    if (t->name() == name) return true;
    for (auto& c : t->children())
      if (Named(c->transform(), name)) return true;
    return false;
  }
  static std::string Out(const std::string& name) {
    std::string dir = std::string(KASTEL_TESTS_DIR) + "/../build/renders";
    // Makes missing parent folders too, and does nothing when the folder is already there.
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
  }
};

TEST_F(MergePanelRenderTest, BoardPanelOverAFixtureBoardHasItsNamedPartsAndDraws) {
  for (auto [name, pos] : std::vector<std::pair<const char*, Vector2Int>>{{"Desserts_3", {1, 1}},
                                                                          {"Desserts_3", {2, 1}},
                                                                          {"Candy_2", {4, 2}},
                                                                          {"Blender_4", {3, 4}},
                                                                          {"Chest_1", {6, 6}},
                                                                          {"Flower_5", {5, 8}},
                                                                          {"Fruit_2", {1, 7}}})
    Put(name, pos);
  map->AddToStorePackList(Item("Coin_2", {0, 0}));
  map->AddToStorePackList(Item("Energy_1", {0, 0}));
  map->AddToStorePackList(Item("GardenTool_4", {0, 0}));
  // The first entry is the one the panel offers, so RewardBoxName is expected to be Desserts_5
  // below.
  RewardBoxManager::Instance().rewardItemDic[MergeLevelType::mainLine] = {"Desserts_5", "Candy_1"};
  UIPanel_Merge* p = OpenPanel();
  ASSERT_TRUE(p);
  // Selects the Candy_2 put at (4, 2); the sell button checked below depends on having a
  // selection.
  Select(p, map->itemDataDict[Vector2Int(4, 2)]);
  DrawFloor(p);
  Advance(1);

  for (const char* part :
       {"TopTaskRoot", "TableBgs", "vertical_layout", "grid_Task", "t_LeftTaskNum", "selectBox", "showTip_ItemName",
        "showTip_ItemDescribe", "btnLayout", "btn_Sell", "trans_ShowClearCD", "trans_ShowCompleteTask", "grid_Store",
        "btn_spawn", "btn_OpenStore", "btn_Close", "bubbleZoneTop", "bubbleZoneBottom"})
    EXPECT_TRUE(Named(p->transform(), part)) << part;
  EXPECT_EQ(p->saveStoreItemList.size(), 3u);
  EXPECT_EQ(p->RewardBoxName, "Desserts_5");
  EXPECT_TRUE(On(p->btn_Sell.get()));
  EXPECT_GT(UIPanel_Merge::BubbleZoneMaxY, UIPanel_Merge::BubbleZoneMinY);
  EXPECT_NE(UIPanel_Merge::BubbleZoneMaxY, 1000);

  std::string path = Out("UIPanel_Merge.png");
  ASSERT_TRUE(engine::UI::SaveScreenshot(path));
  // Reading the file back shows that it holds a valid picture, and the width that it covers the
  // 1080 pixel screen.
  auto tex = engine::Texture2D::LoadFile(path);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width(), 1080);
}

TEST_F(MergePanelRenderTest, StoragePanelAndPopupsDraw) {
  map->AddToStorePackList(Item("Desserts_2", {0, 0}));
  map->AddToStorePackList(Item("Fruit_6", {0, 0}));
  OpenPanel();
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Store", UIShowLayer::Popup));
  Advance(2);
  ASSERT_TRUE(engine::UI::SaveScreenshot(Out("UIPanel_Store.png")));
  UIPanelBase* s = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Store", s));
  // Each popup is hidden and given time to leave before the next opens, so that it does not show
  // in the next picture.
  UISystem::Instance()->HideUI(s);
  Advance(1);
  UISystem::Instance()->ShowUI(std::make_shared<UIPanelData_FixSell>("Desserts_6"));
  Advance(1);
  ASSERT_TRUE(engine::UI::SaveScreenshot(Out("UIPanel_FixSell.png")));
  UIPanelBase* f = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_FixSell", f));
  UISystem::Instance()->HideUI(f);
  Advance(1);
  UISystem::Instance()->ShowUI(std::make_shared<NewContainerItemData>("Flower_9"));
  Advance(3);
  ASSERT_TRUE(engine::UI::SaveScreenshot(Out("UIPanel_NewItemDiscovered.png")));
  UIPanelBase* n = nullptr;
  ASSERT_TRUE(UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_NewItemDiscovered", n));
  UISystem::Instance()->HideUI(n);
  Advance(1);
  // Only Blender_6 reports state 1, so the tip opened for Blender_4 has both discovered and
  // undiscovered items to draw.
  BoardHooks::Get().discoveryState = [](const std::string& name) { return name == "Blender_6" ? 1 : 3; };
  // Opens the tip straight from the definition, with no selected item and no button press.
  ASSERT_TRUE(ItemTips::Open(*MergeItemDefinition::Find("Blender_4"), false, false));
  Advance(1);
  ASSERT_TRUE(engine::UI::SaveScreenshot(Out("UIPanel_ShowOutputTip.png")));
}

}  // namespace
}  // namespace kastel::test
