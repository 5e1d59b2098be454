/*
 * Connects the board controller to a small panel: it passes the controller its store and reward
 * transforms, forwards the close and sell buttons, and redraws the selection and the store strip.
 * OnInitUI must find the controller before the other methods can do much, and each of them tests
 * for a missing one. Showing sets up the map before anything is drawn from it, and hiding cleans
 * the map before the base panel's hide routine runs.
 */
#include "board/view/UIPanel_MergeLeast.h"

#include "board/model/MergeItemData.h"
#include "board/model/MergeMapData.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/StoreItem.h"
#include "core/AssetSystem.h"
#include "engine/GameObject.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "ui/UISystem.h"

using engine::GameObject;
using engine::Transform;

void UIPanel_MergeLeast::Register() {
  if (engine::ScriptRegistry::Find("UIPanel_MergeLeast")) return;
  engine::ScriptRegistry::Register<UIPanel_MergeLeast>("UIPanel_MergeLeast")
      .Bind("MergeBoard", &UIPanel_MergeLeast::MergeBoard)
      .Bind("btn_Close", &UIPanel_MergeLeast::btn_Close)
      .Bind("btn_Sell", &UIPanel_MergeLeast::btn_Sell)
      .Bind("txt_ItemName", &UIPanel_MergeLeast::txt_ItemName)
      .Bind("BottomStore", &UIPanel_MergeLeast::BottomStore)
      .Bind("RewardBox", &UIPanel_MergeLeast::RewardBox);
}

void UIPanel_MergeLeast::OnInitUI() {
  UIPanelBase::OnInitUI();
  if (MergeBoard) mergeController = engine::Ref<MergeController>(MergeBoard->GetComponent<MergeController>());
  if (MergeController* c = mergeController.get()) {
    c->storeTrans = BottomStore;
    c->rewardBoxTrans = RewardBox;
  }
  // The listeners capture a checked reference instead of a bare this, so a click that comes after
  // the panel is gone does nothing.
  engine::Ref<UIPanel_MergeLeast> self(this);
  if (btn_Close)
    btn_Close->onClick.AddListener([self] {
      if (self && self->mergeController) self->mergeController->HideMergeUI();
    });
  if (btn_Sell)
    btn_Sell->onClick.AddListener([self] {
      if (self && self->mergeController) self->mergeController->FixSellItem();
    });
}

engine::Routine UIPanel_MergeLeast::OnShowUI() {
  // The map is set up first because the strip and the selection are both read through the
  // controller. The base show routine is awaited last, with the content already filled.
  if (MergeController* c = mergeController.get()) c->InitMapInfo(this);
  RefreshBottomStore(-1, false);
  RefreshSelectItemInfo();
  co_await UIPanelBase::OnShowUI();
}

engine::Routine UIPanel_MergeLeast::OnHideUI() {
  if (MergeController* c = mergeController.get()) {
    c->StopTween_BoxSelected();
    c->CleanMap();
  }
  co_await UIPanelBase::OnHideUI();
}

void UIPanel_MergeLeast::RefreshSelectItemInfo() {
  MergeController* c = mergeController.get();
  auto sel = c ? c->currentSelectItemData : nullptr;
  // The checks run left to right, so c is only used when sel exists, which implies a controller.
  // An item at grid x 0 or below can't be sold.
  bool sellable = sel && sel->Definition && !c->IsRevoking() && sel->IsFree() && sel->Definition->CanMove &&
                  sel->GridPos.x > 0;
  if (txt_ItemName)
    txt_ItemName->text = sel && sel->Definition ? BoardServices::Localize(sel->Definition->locKey_Name) : std::string();
  if (btn_Sell) btn_Sell->gameObject()->SetActive(sellable);
}

void UIPanel_MergeLeast::FixSellItem() {
  MergeController* c = mergeController.get();
  if (!c || !c->currentSelectItemData || !c->currentSelectItemData->Definition) return;
  // Read before the sale, since selling may change the selection this value comes from.
  int32_t value = c->currentSelectItemData->Definition->SellValue;
  c->SellSelectedItem();
  // The coins are credited in the frame of the sale, which also saved the board.
  if (value > 0) Currencies::Add(CurrencyID::Coins, value, "SellItem", true);
  c->SetCurrentSelectData(nullptr);
  c->HideWithTween_BoxSelected();
}

// Both arguments are ignored: every call rebuilds the whole strip, so callers needn't say which
// slot changed.
void UIPanel_MergeLeast::RefreshBottomStore(int32_t, bool) {
  if (!BottomStore) return;
  Transform* content = BottomStore->Find("Scroll View/Viewport/Content");
  if (!content) return;
  // Runs from the last child down because DestroyImmediate shortens the list at once, which would
  // make a rising index skip children.
  for (int32_t i = content->childCount() - 1; i >= 0; --i) engine::Object::DestroyImmediate(content->GetChild(i)->gameObject());
  MergeMapData* map = MergeController::Map();
  if (!map) return;
  int32_t i = 0;
  for (auto& r : map->storePackList) {
    // Null records don't advance i, so each index matches the cell's place in the strip: A, null,
    // B gives B index 1. ReturnStartPos relies on that match.
    if (!r) continue;
    GameObject* cell = AssetSystem::Instance()->Instantiate("StoreItem_Cell", content);
    if (!cell) return;
    // The first child carries the item picture, and InitItem hangs its marks under the same child.
    if (cell->transform()->childCount() > 0)
      if (auto* img = cell->transform()->GetChild(0)->gameObject()->GetComponent<engine::Image>())
        img->sprite = engine::Sprites::Load(r->PrefabName);
    if (auto* s = cell->GetComponent<StoreItem>()) s->InitItem(i, r);
    ++i;
  }
}
