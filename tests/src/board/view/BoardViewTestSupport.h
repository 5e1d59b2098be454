/*
 * Gives the board view tests a running board: SetUp loads the item table, makes the map,
 * instantiates the MergeBoard prefab and adds a recording panel. A test places records in the map
 * with Put or Fill, then calls Open so that the controller works from them. Results are read back
 * from the live map through View, At and Rec, or from the save store through SavedCells. Records
 * have to be in place before Open, and TearDown resets the static state that would otherwise reach
 * the next test.
 */
#pragma once
#include <string>
#include <vector>

#include "../BoardTestSupport.h"
#include "board/view/BoardViewServices.h"
#include "board/view/BubbleItem.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "core/AssetSystem.h"
#include "engine/prefab/Prefab.h"
#include "engine/ui/Canvas.h"
#include "game/Currencies.h"
#include "sdk/SaveUtils.h"
#include "startup/GameBoot.h"

namespace kastel::test {

// A board panel that records what the controller asks of it.
class RecordingPanel : public UIMergeBase {
 public:
  int selectRefreshes = 0, storeRefreshes = 0, rewardBoxRefreshes = 0;
  std::vector<std::string> discoveries;
  bool throwOnRewardBox = false;
  void RefreshSelectItemInfo() override { ++selectRefreshes; }
  void FixSellItem() override {}
  void RefreshRewardBox() override {
    // Counted before the throw, so a test can still see that the call arrived when the panel
    // fails.
    ++rewardBoxRefreshes;
    if (throwOnRewardBox) throw std::runtime_error("panel gone");
  }
  void RefreshStoreEffect(bool) override {}
  void RefreshBottomStore(int32_t, bool) override { ++storeRefreshes; }
  void ShowNewDiscoveryView(const std::string& name) override { discoveries.push_back(name); }
  void DestroyTaskItemById(const std::string&) override {}
  void SetNeedleNum() override {}
  void TryTweenTaskBack() override {}
};

// The real board scene prefab and views over a small catalogue, on the virtual clock.
class BoardViewTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    GameBoot::RegisterScripts();
    // The rows are chosen for their edges. A_1 leads to A_2 and A_2 to A_3, which ends the chain
    // because it has no Default Output. X_1 names an output, Nope, that has no row here, so its
    // merge has nothing to make. P_1 carries the bubble chance and lifetime, while P_2 names the
    // Coin left when the bubble dies. A_3 has Hierarchy 2 for the drawing order test.
    LoadCatalogue(
        R"({
      "1001":{"ItemID":1001,"PrefabName":"A_1","Level":1,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Default Output":"A_2","Key - Chain":"C/A","SellValue":1},
      "1002":{"ItemID":1002,"PrefabName":"A_2","Level":2,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Default Output":"A_3","Key - Chain":"C/A"},
      "1003":{"ItemID":1003,"PrefabName":"A_3","Level":3,"Categories":"simple","Hierarchy":2,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Key - Chain":"C/A"},
      "1004":{"ItemID":1004,"PrefabName":"X_1","Level":1,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Default Output":"Nope"},
      "1005":{"ItemID":1005,"PrefabName":"P_1","Level":1,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Default Output":"P_2","Bubble_equl":100,"BubbleBreakTime":30,)"
        R"("Key - Chain":"C/P"},
      "1006":{"ItemID":1006,"PrefabName":"P_2","Level":2,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","BubbleDieCoin":"Coin","Key - Chain":"C/P"},
      "1010":{"ItemID":1010,"PrefabName":"Gen_1","Level":1,"Categories":"container","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","NeedEnergy":"x","Pond":"A_1","CreateCount":2,"LoopTime":2,"LoopCD":100,)"
        R"("Default Output":"Gen_2","Key - Chain":"C/Gen"},
      "1011":{"ItemID":1011,"PrefabName":"Gen_2","Level":2,"Categories":"container","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x","Pond":"A_1","CreateCount":3,"LoopTime":2,"LoopCD":100,)"
        R"("Key - Chain":"C/Gen"},
      "1020":{"ItemID":1020,"PrefabName":"Broom","Level":1,"Categories":"clean","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x"},
      "1021":{"ItemID":1021,"PrefabName":"Star","Level":1,"Categories":"universal","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x"},
      "1022":{"ItemID":1022,"PrefabName":"Saw","Level":1,"Categories":"splitUp","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x"},
      "1030":{"ItemID":1030,"PrefabName":"Eater","Level":1,"Categories":"swallowC","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","EatenProps":"A_1,2","Pond":"A_2","CreateCount":1,"LoopTime":1},
      "1040":{"ItemID":1040,"PrefabName":"Tree","Level":1,"Categories":"produced","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","AutomaticOutput":"A_1","CreateCount":2,"LoopTime":1,"LoopCD":100},
      "1050":{"ItemID":1050,"PrefabName":"Coin","Level":1,"Categories":"consumable","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Strength":"coins,5"},
      "1060":{"ItemID":1060,"PrefabName":"Fin","Level":1,"Categories":"finiteContainer","Hierarchy":1,)"
        R"("Can Select":"x","Can Move":"x","Pond":"A_1","CreateCount":1,"LoopTime":1,"DieCreate":"A_2"},
      "4001":{"ItemID":4001,"PrefabName":"Hidden","Level":1,"Categories":"simple","Hierarchy":1,"Can Select":"x",)"
        R"("Can Move":"x","Can Merge":"x"}
    })");
    map = PlayBoard();
    canvasGo = engine::GameObject::Create("BoardCanvas", true);
    canvasGo->AddComponent<engine::Canvas>();
    std::string error;
    engine::GameObject* board = engine::PrefabLoader::Instantiate("MergeBoard", canvasGo->transform(), &error);
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a null
    // ctrl.
    ASSERT_NE(board, nullptr) << error;
    ctrl = board->GetComponent<MergeController>();
    ASSERT_NE(ctrl, nullptr);
    panel = engine::GameObject::CreateChild(canvasGo->transform(), "Panel", true)->AddComponent<RecordingPanel>();
    // Fixed balances let tests compare exact amounts: one paid tap leaves 9 energy, and a 5 coin
    // pickup leaves 5 coins.
    Currencies::CurrencyAmounts()[CurrencyID::Energy] = 10;
    Currencies::CurrencyAmounts()[CurrencyID::Coins] = 0;
  }
  void TearDown() override {
    // The services and the drag cell are static and outlive the fixture. Tests install callbacks
    // that capture their own locals by reference, so these must be dropped before another test can
    // call them.
    BoardViewServices::Get() = BoardViewServices{};
    MergeItem::CurDraggingPos = Vector2Int{0, 0};
    BoardTest::TearDown();
  }
  // Places an item on a cell before the board opens.
  std::shared_ptr<MergeItemData> Put(const std::string& name, Vector2Int cell, bool locked = false,
                                     bool boxed = false) {
    auto r = Item(name, cell);
    r->IsLocked = locked;
    r->IsInBox = boxed;
    // A container starts with all its charges; a test that needs other counts overwrites them on
    // the returned record before Open.
    if (r->Definition && r->Category() == MergeItemCategoryType::container)
      r->totalChargedCount = r->Definition->TotalChargeCount;
    // A swallowC item starts ready to eat, so a drop on it can be accepted without further setup.
    if (r->Definition && (r->Category() == MergeItemCategoryType::swallowC)) {
      r->canSwallow = true;
      r->ResetSwallowItem();
    }
    // The map and the caller share this record, so later changes through the returned pointer are
    // seen by the board. A record already on the cell is replaced.
    map->itemDataDict[cell] = r;
    return r;
  }
  void Open() {
    // The panel is handed over here, so relays from the controller reach the recorder from this
    // point on.
    ctrl->InitMapInfo(panel);
    RunFrames(2);
  }
  // Null means either that the cell has no record or that its record has no MergeItem view; use
  // Rec to tell the two apart.
  MergeItem* View(Vector2Int cell) {
    auto it = map->itemDataDict.find(cell);
    return it == map->itemDataDict.end() ? nullptr : dynamic_cast<MergeItem*>(it->second->ItemGO.get());
  }
  // An empty cell gives "", which is how the expectation tables write an empty cell.
  std::string At(Vector2Int cell) {
    auto it = map->itemDataDict.find(cell);
    return it == map->itemDataDict.end() || !it->second ? "" : it->second->PrefabName;
  }
  std::shared_ptr<MergeItemData> Rec(Vector2Int cell) {
    auto it = map->itemDataDict.find(cell);
    return it == map->itemDataDict.end() ? nullptr : it->second;
  }
  // Fills every free cell with the item.
  void Fill(const std::string& name) {
    // The loop walks gridDataDict while Put writes to itemDataDict, so the container being
    // iterated does not change.
    for (auto& [pos, g] : map->gridDataDict)
      if (!map->itemDataDict.count(pos)) Put(name, pos);
  }
  // The main board's saved cells as (cell, name) pairs read back from the store.
  std::vector<std::pair<Vector2Int, std::string>> SavedCells() {
    // A missing key reads as "[]" and so gives no pairs. Entries that JsonToData can't turn into a
    // record are left out of the result.
    std::vector<std::pair<Vector2Int, std::string>> out;
    auto list = Json(SaveUtils::GetString(MergeMapData::LevelDataKey("MergeMapConfig"), "[]"));
    if (list && list->isList())
      for (auto& rec : *list->list())
        if (auto d = MergeItemData::JsonToData(rec)) out.push_back({d->GridPos, d->PrefabName});
    return out;
  }

  // The helpers above all read through this pointer, so a test that switches level must point it
  // at the new map before it calls them. None of these four raw pointers is deleted by the
  // fixture.
  MergeMapData* map = nullptr;
  engine::GameObject* canvasGo = nullptr;
  MergeController* ctrl = nullptr;
  RecordingPanel* panel = nullptr;
};

}  // namespace kastel::test
