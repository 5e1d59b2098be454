/*
 * Passes the board panels' requests on to the board controller that is current at the moment of
 * the call. The controller is looked up again each time and not stored, so a change of board scene
 * needs no re-registration here. Without a controller, commands do nothing and queries answer null
 * or false. InitMapInfo is the step that ties a panel and its controller together; the check-mark
 * query goes to the item's own view instead.
 */
#include "board/panels/BoardControllerAdapter.h"

#include "board/model/MergeItemData.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/UIPanel_Merge.h"
#include "board/view/BubbleItem.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"

namespace {

class ControllerOps : public MergePanelControllerOps {
 public:
  static MergeController* C() { return MergeController::Current(); }

  std::shared_ptr<MergeItemData> currentSelectData() override { return C() ? C()->currentSelectItemData : nullptr; }
  void SetCurrentSelectData(const std::shared_ptr<MergeItemData>& r) override {
    if (auto* c = C()) c->SetCurrentSelectData(r);
  }
  void InitMapInfo(UIMergeBase* panel) override {
    // The board scene is laid out inside the panel; its controller becomes the current one here.
    MergeController* c = panel ? panel->gameObject()->GetComponentInChildren<MergeController>(true) : C();
    if (!c) return;
    // Only the main board panel has these parts; other panels go straight on to the shared set-up.
    // The storage and reward box transforms and the bubble limits are handed over before
    // InitMapInfo runs, so they are in place when the controller lays out the board.
    if (auto* p = dynamic_cast<UIPanel_Merge*>(panel)) {
      if (p->storeBg) c->storeTrans = engine::Ref<engine::Transform>(p->storeBg->transform());
      if (p->btn_spawn) c->rewardBoxTrans = engine::Ref<engine::Transform>(p->btn_spawn->transform());
      BubbleItem::BubbleZoneMinY = static_cast<float>(UIPanel_Merge::BubbleZoneMinY);
      BubbleItem::BubbleZoneMaxY = static_cast<float>(UIPanel_Merge::BubbleZoneMaxY);
    }
    panel->mergeController = engine::Ref<MergeController>(c);
    c->InitMapInfo(panel);
  }
  void CleanMap() override {
    if (auto* c = C()) c->CleanMap();
  }
  void HideMergeUI() override {
    if (auto* c = C()) c->HideMergeUI();
  }
  void RefreshMergeItemByChangeItem() override {
    if (auto* c = C()) c->RefreshMergeItemByChangeItem();
  }
  void RefreshMergeItemByCompleteTask() override {
    if (auto* c = C()) c->RefreshMergeItemByCompleteTask();
  }
  void StopTween_BoxSelected() override {
    if (auto* c = C()) c->StopTween_BoxSelected();
  }
  void SellSelectedItem() override {
    if (auto* c = C()) c->SellSelectedItem();
  }
  void CreateItem_WithData(const std::shared_ptr<MergeItemData>& r) override {
    if (auto* c = C()) c->CreateItem_WithData(r);
  }
  void UseTimeBooster(const std::shared_ptr<MergeItemData>& r) override {
    auto* c = C();
    if (!c) return;
    // The controller's booster call takes no record and works on the selection, so a different
    // record has to be selected first. A null record leaves the present selection in place.
    if (r && c->currentSelectItemData != r) c->SetCurrentSelectData(r);
    c->UseTimeBooster();
  }
  void OpenNearBox(Vector2Int cell) override {
    if (auto* c = C()) c->OpenNearBox(cell);
  }
  bool TryGetNearEmptyGrid(Vector2Int from, Vector2Int& found, bool showTip, engine::Vector3 tipWorldPos) override {
    auto* c = C();
    if (!c) return false;
    // The tip position goes only to the overload that takes one; without a toast it is dropped.
    return showTip ? c->TryGetNearEmptyGrid(from, found, tipWorldPos) : c->TryGetNearEmptyGrid(from, found, false);
  }
  void CreateItem_FlyToGrid(const std::string& name, engine::Vector3 from, Vector2Int cell) override {
    // The reward box's move to the board: selected, with the default jump.
    if (auto* c = C()) c->CreateItem_FlyToGrid(name, from, cell, 0, false, true, true);
  }
  void StorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& r) override {
    if (auto* c = C()) c->StorePackUIReturnMap(cell, r);
  }
  void TopStorePackUIReturnMap(Vector2Int cell, const std::shared_ptr<MergeItemData>& r) override {
    if (auto* c = C()) c->TopStorePackUIReturnMap(cell, r);
  }
  void RefreshBottomStore(int32_t index, bool ani) override {
    auto* c = C();
    if (!c || !c->uiMergeBase) return;
    // A failed redraw of the storage bar is logged and ends here, so the caller's own sequence
    // goes on. Only exceptions derived from std::exception are caught.
    try {
      c->uiMergeBase->RefreshBottomStore(index, ani);
    } catch (const std::exception& e) {
      Torvel::LogUtils::LogErrorToSDK(std::string("[RefreshBottomStore] error:") + e.what());
    }
  }
  void FixSellItem() override {
    if (auto* c = C()) c->FixSellItem();
  }
  void DestroyTaskItemById(const std::string& taskId) override {
    if (auto* c = C()) c->DestroyTaskItemById(taskId);
  }
  bool NeedFixSellView(const std::shared_ptr<MergeItemData>& r) override {
    // Answered by the view attached to the record, so no current controller is needed. A null
    // record or a view of another class gives false.
    auto* v = r ? dynamic_cast<MergeItem*>(r->ItemGO.get()) : nullptr;
    return v && v->NeedFixSellView();
  }
  engine::Transform* storeTrans() override { return C() ? C()->storeTrans.get() : nullptr; }
};

}  // namespace

MergePanelControllerOps& BoardControllerAdapter::Ops() {
  // Always answered: the panel's show sequence sets up the board scene it holds through it.
  static ControllerOps ops;
  // The object has no fields, so one instance can serve all panels and the reference stays valid
  // between boards.
  return ops;
}
