/*
 * Gives the panel tests a ready board and a controller they can steer. SetUp links the controller
 * to the panels, makes a board and starts the panel system; OpenPanel then shows the board panel,
 * which hands itself over through InitMapInfo. From there the panel's requests reach the
 * controller, which changes the current map, forwards refreshes to the panel and logs what it was
 * asked. Tests set its flags to force a failure, then compare the log, the map and the panel.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../BoardTestSupport.h"
#include "board/model/MergeActionSystem.h"
#include "board/model/RewardBoxManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/BoardPanels.h"
#include "board/panels/UIPanel_Merge.h"
#include "engine/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UI.h"
#include "game/Currencies.h"
#include "harness/ScreenUI.h"
#include "sdk/SaveUtils.h"
#include "shop/ads/AdsSetup.h"
#include "startup/GameBoot.h"
#include "ui/UISystem.h"

namespace kastel::test {

// A board controller over the board in play, as the board view's would act on the model.
class FixtureController : public MergePanelControllerOps {
 public:
  std::shared_ptr<MergeItemData> selected;
  // Calls in the order they came. Tests count exact strings such as "FromStore:Desserts_1", so
  // changing a text here breaks them.
  std::vector<std::string> log;
  bool needFixSellView = false;
  // A flight is still logged but puts nothing on its cell.
  bool placeFails = false;
  // Makes the search for an empty cell fail even while the board has free ones.
  bool boardFull = false;
  int boardFullTips = 0;

  // Looked up on each call, so the controller follows whichever map is in play.
  static MergeMapData* Map() { return MergeLevelManager::Instance().CurrentMapData; }
  std::shared_ptr<MergeItemData> currentSelectData() override { return selected; }
  void SetCurrentSelectData(const std::shared_ptr<MergeItemData>& r) override {
    // Stored before the refresh, so that a panel asking for the current selection during it gets
    // the new record.
    selected = r;
    if (panel) panel->RefreshSelectItemInfo();
  }
  void InitMapInfo(UIMergeBase* p) override {
    panel = p;
    log.push_back("InitMapInfo");
  }
  void CleanMap() override {
    log.push_back("CleanMap");
    // The panel is going away; from here on the forwarding calls below do nothing.
    panel = nullptr;
  }
  void HideMergeUI() override {
    log.push_back("HideMergeUI");
    UIPanelBase* p = nullptr;
    if (UISystem::Instance()->TryGetUI("UIPanel_Merge", p)) UISystem::Instance()->HideUI(p);
  }
  void RefreshMergeItemByChangeItem() override { log.push_back("Resort"); }
  void RefreshMergeItemByCompleteTask() override { log.push_back("Marks"); }
  void StopTween_BoxSelected() override {}
  void SellSelectedItem() override {
    if (!selected) return;
    Map()->ChangeItemData(selected->GridPos, nullptr);
    // Changing the cell alone is not enough: this call lets listeners, such as the order cards,
    // count the board again.
    Map()->AddOrRemoveItemData();
  }
  void CreateItem_WithData(const std::shared_ptr<MergeItemData>&) override { log.push_back("CreateView"); }
  void UseTimeBooster(const std::shared_ptr<MergeItemData>&) override { log.push_back("Booster"); }
  void OpenNearBox(Vector2Int) override { log.push_back("OpenNearBox"); }
  // Takes the first cell of the grid dictionary that has no entry among the items. The start cell
  // is ignored, so tests must not expect the nearest one. A failure is counted as a toast only
  // when the caller asked for one.
  bool TryGetNearEmptyGrid(Vector2Int, Vector2Int& found, bool showTip, engine::Vector3) override {
    if (!boardFull)
      for (auto& [pos, grid] : Map()->gridDataDict)
        if (!Map()->itemDataDict.count(pos)) {
          found = pos;
          return true;
        }
    if (showTip) ++boardFullTips;
    return false;
  }
  void CreateItem_FlyToGrid(const std::string& name, engine::Vector3, Vector2Int cell) override {
    // Logged before the placeFails check, so a test can count flights that never land.
    log.push_back("Fly:" + name);
    if (placeFails) return;
    Map()->ChangeItemData(cell, MergeItemData::Create(name, cell, MergeItemDefinition::Find(name)));
  }
  void StorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& r) override {
    // Leaves the storage list before it enters the board, so the record is never in both.
    Map()->RemoveStorePackList(r);
    Map()->ChangeItemData(cell, r);
    log.push_back("FromStore:" + r->PrefabName);
  }
  void TopStorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& r) override {
    Map()->RemoveTopStorePackList(r);
    Map()->ChangeItemData(cell, r);
    log.push_back("FromTop:" + r->PrefabName);
  }
  void RefreshBottomStore(int32_t index, bool ani) override {
    if (panel) panel->RefreshBottomStore(index, ani);
  }
  void FixSellItem() override {
    if (panel) panel->FixSellItem();
  }
  void DestroyTaskItemById(const std::string& id) override {
    if (panel) panel->DestroyTaskItemById(id);
  }
  bool NeedFixSellView(const std::shared_ptr<MergeItemData>&) override { return needFixSellView; }
  engine::Transform* storeTrans() override { return nullptr; }

  // Not owned. Null before InitMapInfo and after CleanMap, which is why each use checks it.
  UIMergeBase* panel = nullptr;
};

// The board panel opened through the panel system over a fixture board with the shipped catalogue,
// the real wallet and the native stand-in.
class MergePanelTest : public ScreenUI<BoardTest> {
 protected:
  void OnRuntimeCreated() override {
    ScreenUI::OnRuntimeCreated();
    // The game's own listener must take the native answers (adverts) instead of the recorder.
    if (auto* rec = engine::GameObject::Find("NuvaSdkListener")) engine::Object::DestroyImmediate(rec);
  }
  void SetUp() override {
    BoardTest::SetUp();
    LoadShipped();
    GameBoot::RegisterScripts();
    BoardPanels::Install();
    AdsSetup::Install();  // the board's advert doors go through the advert manager
    // The link keeps the address of a member, so it is valid only while this fixture object lives.
    BoardPanelLinks::Get().fixtureController = &ctrl;
    Currencies::Init();
    map = PlayBoard();
    UISystem::Instance()->InitSystem();
    RunFrames(1);  // the canvases take the screen's size
  }
  // Opens the board panel and lets its show sequence finish.
  UIPanel_Merge* OpenPanel() {
    // Showing takes several frames, so this waits until the panel is open and no longer IsShowing,
    // up to a limit of 5.0. A timeout is recorded as a failure but does not end the test: the
    // caller still gets the pointer, which may be null.
    UISystem::Instance()->ShowUI(std::make_shared<UIPanelDataBase>("UIPanel_Merge", UIShowLayer::Normal));
    UIPanel_Merge* p = nullptr;
    EXPECT_TRUE(
        RunUntil([&] { return UISystem::Instance()->TryGetUIOnlyOpen("UIPanel_Merge", p) && !p->IsShowing; }, 5.0));
    RunFrames(2);
    return p;
  }

 public:
  // Returns the very record the board now holds, ready to pass to Select. It does not call
  // AddOrRemoveItemData, so a test that needs the board recounted does that itself.
  std::shared_ptr<MergeItemData> Put(const std::string& name, Vector2Int pos) {
    auto r = Item(name, pos);
    map->ChangeItemData(pos, r);
    return r;
  }
  // Sets the controller's field directly and refreshes the given panel, without relying on the
  // panel the controller knows.
  void Select(UIPanel_Merge* p, const std::shared_ptr<MergeItemData>& r) {
    ctrl.selected = r;
    p->RefreshSelectItemInfo();
  }

 protected:
  // Looks at the object's own flag, not at its parents'. Null counts as off.
  static bool On(const engine::Component* c) { return c && c->gameObject()->activeSelf(); }
  static bool On(const engine::GameObject* g) { return g && g->activeSelf(); }

  FixtureController ctrl;
  MergeMapData* map = nullptr;
};

}  // namespace kastel::test
