// Sections:
//   panel - showing and hiding the store and its backgrounds
//   slots - buying slots with gems and coins
//   items - the stored items: laying out, dropping, swapping, taking out
//   top store - the row of items on top
//   registration - the panel's bound widgets

#include "board/panels/UIPanel_Store.h"

#include <algorithm>
#include <mutex>

#include "board/model/BoardIntents.h"
#include "board/model/BoardServices.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeItemDefinition.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/model/StoreManager.h"
#include "board/panels/BoardPanelLinks.h"
#include "board/panels/PanelAssets.h"
#include "core/LogUtils.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/prefab/Prefab.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Targets.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/Currencies.h"
#include "ui/UISystem.h"
#include "ui/UI_Manager.h"

using PanelAssets::Loc;

// Shows the stored items on a grid of slots, sells further slots for gems or coins, lets items be
// dragged or tapped back to the board, and offers a second tab for the top store. Purchases and
// reorders are first decided, then applied through BoardIntents, and the view follows only if the
// apply succeeds. Slot i means the same place in storeItemList, localPosList and the map's
// storePackList, so a change to one must be carried to the others. OnInitUI wires the widgets and
// builds the backgrounds, OnShowUI rebuilds the item cells, and OnHideUI destroys them.
static_assert(std::is_copy_constructible_v<UIPanel_Store>);

namespace {
// Looked up on each use and possibly null, so both InitItem and DropAt test the result.
MergeMapData* Map() {
  return MergeLevelManager::Instance().CurrentMapData;
}
void SetText(const engine::Ref<engine::Text>& t, const std::string& s) {
  if (t) t->text = s;
}
// A descendant by name, depth first (the cell layouts nest their labels in their buttons).
engine::Transform* Deep(engine::Transform* t, const std::string& name) {
  // Only descendants are compared; the name of the starting transform itself is not tested.
  if (!t) return nullptr;
  for (auto& c : t->children()) {
    if (c->name() == name) return c->transform();
    if (engine::Transform* f = Deep(c->transform(), name)) return f;
  }
  return nullptr;
}
engine::Text* ChildText(engine::GameObject* go, const char* name) {
  engine::Transform* t = go ? Deep(go->transform(), name) : nullptr;
  return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
}
// A missing child is skipped silently, so RefreshBg can run on a layout that lacks some of the
// names.
void ShowChild(engine::GameObject* go, const char* name, bool on) {
  if (engine::Transform* t = go ? Deep(go->transform(), name) : nullptr) t->gameObject()->SetActive(on);
}

// Drags and taps of one stored item's cell, handed to the panel by slot.
class Item_StorageInput : public engine::MonoBehaviour,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler,
                          public engine::IPointerClickHandler {
 public:
  // ClickItem resets this when the cell starts to shrink away; Slot then returns -1 and the cell
  // ignores further input.
  engine::Ref<UIPanel_Store> panel;
  // Cell position minus pointer position at the grab, which keeps the cell from jumping under the
  // pointer. A cell at x 300 grabbed at x 310 stores -10, so with the pointer at 400 it stands at
  // 390.
  engine::Vector3 offset;
  // Set only when the drag began on a known slot, so OnDrag ignores the rest.
  bool dragged = false;

  // The slot is searched by object on each event because swaps, moves and removals renumber the
  // cells. Returns -1 without a panel or when the cell has left the list.
  int32_t Slot() const {
    if (!panel) return -1;
    auto& list = panel->storeItemList;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].go.get() == gameObject()) return static_cast<int32_t>(i);
    return -1;
  }
  void OnBeginDrag(engine::PointerEventData& e) override {
    int32_t i = Slot();
    if (i < 0) return;
    auto& cell = panel->storeItemList[i];
    // Blocks ClickItem while the cell is in the hand; DropAt allows clicks again for all cells.
    cell.canClick = false;
    dragged = true;
    engine::Vector3 p{e.position.x, e.position.y, 0};
    offset = transform()->position() - p;
    // DropAt sends the cell back to this point when the drop changes nothing.
    cell.startWorldPos = transform()->position();
    // The cell leaves ItemGrid while it is dragged; a swap, a move to the end or a return puts it
    // back.
    if (panel->moveItemRoot) transform()->SetParent(panel->moveItemRoot.get(), true);
  }
  void OnDrag(engine::PointerEventData& e) override {
    if (dragged) transform()->set_position(engine::Vector3{e.position.x, e.position.y, 0} + offset);
  }
  void OnEndDrag(engine::PointerEventData& e) override {
    int32_t i = Slot();
    // Cleared before the early return, so the flag does not outlive the drag when the slot is
    // gone.
    dragged = false;
    if (i < 0 || !panel->ItemBgGrid) return;
    // The target is judged by where the cell stands, not by the pointer, and is converted to the
    // background grid's space, where TryReturnIndexByLocal compares slot positions.
    engine::Vector3 world = engine::Vector3{e.position.x, e.position.y, 0} + offset;
    panel->DropAt(i, panel->ItemBgGrid->InverseTransformPoint(world));
  }
  void OnPointerClick(engine::PointerEventData& e) override {
    // The release that ends a drag must not also count as a tap and send the item to the board.
    if (e.dragging) return;
    int32_t i = Slot();
    if (i >= 0) panel->ClickItem(i);
  }
};
}  // namespace

// --- panel ---------------------------------------------------------------------------------------

engine::Vector3 UIPanel_Store::SlotPosition(int32_t i) {
  // Slots fill row by row, to the right and then down. If num were 5, slot 7 would be column 2 of
  // row 1: startX + 2 * GridWidth, startY - GridWidth.
  return {static_cast<float>(startX + GridWidth * (i % num)), static_cast<float>(startY - GridWidth * (i / num)), 0};
}

int32_t UIPanel_Store::CoinPrice() {
  return StoreCellCoinPrice(StoreManager::Instance());
}

void UIPanel_Store::OnInitUI() {
  UIPanelBase::OnInitUI();
  // Listeners hold a Ref instead of this and test it, since a call may come after the panel is
  // destroyed.
  engine::Ref<UIPanel_Store> self(this);
  if (Btn_Close)
    Btn_Close->onClick.AddListener([self] {
      if (self) UISystem::Instance()->HideUI(self.get());
    });
  if (btn_BuyGridByGem)
    btn_BuyGridByGem->onClick.AddListener([self] {
      if (self) self->BuyGridByGemClick();
    });
  if (btn_ShowTutorial) btn_ShowTutorial->onClick.AddListener([] { BoardPanelLinks::Get().openTutorialPopup(2); });
  if (toggle_normal)
    toggle_normal->onValueChanged.AddListener([self](bool on) {
      // The toggle being switched off reports too; ignoring it leaves the change of view to the
      // one switched on.
      if (!self || !on) return;
      if (self->trans_normalStore) self->trans_normalStore->gameObject()->SetActive(true);
      if (self->trans_topStore) self->trans_topStore->gameObject()->SetActive(false);
    });
  if (toggle_top)
    toggle_top->onValueChanged.AddListener([self](bool on) {
      if (!self || !on) return;
      // Locks and dimming are brought up to date before the tab becomes visible.
      self->RefreshTopStore();
      if (self->trans_topStore) self->trans_topStore->gameObject()->SetActive(true);
      if (self->trans_normalStore) self->trans_normalStore->gameObject()->SetActive(false);
    });
  // OnShowUI invokes this event by the same name, so the two strings must stay equal.
  UI_Manager::RegisterRefreshEvent(
      gameObject(),
      [self](const std::string&) {
        if (self && self->topRedTip) self->topRedTip->SetActive(StoreManager::Instance().IsTipsTopStore());
      },
      "RefreshTopStoreRedTip");
  // With true the cells appear at once, without the staggered entrance used later.
  InitGridBg(true);
  InitTopItem();
}

engine::Routine UIPanel_Store::OnShowUI() {
  StoreManager& store = StoreManager::Instance();
  BoardServices::UpdateAchievement(StoreManager::kAchievementWarehouse, store.curGridNumWithoutBP());
  SetText(Lbl_Title, Loc("Obj/Eliminate/Backpack/Title"));
  SetText(LblDiscribe, Loc("Obj/Eliminate/Backpack/Text1"));
  SetText(t_UnlockByGem, Loc("Obj/Eliminate/Backpack/Text3"));
  SetText(t_topDescribe, Loc("Obj/Eliminate/Backpack/Container"));
  // Items, gem price and backgrounds are prepared before the base routine is awaited, so the
  // contents are in place when it runs.
  InitItem();
  RefreshGemBtnActive();
  InitGridBg(false);
  co_await UIPanelBase::OnShowUI();
  int32_t open = store.TopOpenLV();
  // Without an open level, or below it, the tabs are hidden and the normal view reaches up to 705
  // instead of 570 to use their room. An open level of 6 hides them at level 5 and shows them at
  // 6.
  if (open == -1 || open > BoardServices::CurLevelIndex()) {
    if (toggleGroup) toggleGroup->SetActive(false);
    if (trans_normalStore) trans_normalStore->set_offsetMax({475, 705});
  } else {
    if (toggleGroup) toggleGroup->SetActive(true);
    if (trans_normalStore) trans_normalStore->set_offsetMax({475, 570});
    // Selects the normal tab at each opening, whichever was left selected.
    if (toggle_normal) toggle_normal->set_isOn(true);
    UI_Manager::InvokeRefreshEvent("", "RefreshTopStoreRedTip");
  }
  co_await engine::WaitForSeconds{0.3f};
}

// Item cells go only after the base hide has finished. The backgrounds are kept, and InitGridBg
// reuses them at the next opening.
engine::Routine UIPanel_Store::OnHideUI() {
  co_await UIPanelBase::OnHideUI();
  for (auto& c : storeItemList)
    if (c.go) engine::Object::Destroy(c.go.get());
  storeItemList.clear();
  localPosList.clear();
}

// Returns null when the asset cannot be spawned. With popIn the cell starts at scale zero, and its
// sibling index, the current size of gridBgList, puts it behind the ordinary backgrounds and ahead
// of the battle-pass and purchase cells: with 12 present, the new one takes index 12.
engine::GameObject* UIPanel_Store::MakeBg(bool popIn) {
  engine::GameObject* go = PanelAssets::Spawn("ItemBG_Storage", ItemBgGrid.get());
  if (!go) return nullptr;
  go->transform()->set_localScale({0.9f, 0.9f, 0.9f});
  if (popIn) {
    go->transform()->SetSiblingIndex(static_cast<int32_t>(gridBgList.size()));
    go->transform()->set_localScale({0, 0, 0});
  }
  return go;
}

// The purchase cell shows its price and button and returns early; an owned cell hides them, and
// isVip alone decides its mark. The price is read anew each time, so a refresh after a purchase
// shows the current one.
void UIPanel_Store::RefreshBg(ItemBg_Storage& bg) {
  engine::GameObject* go = bg.go.get();
  if (!go) return;
  if (bg.isBuyGrid) {
    if (engine::Text* t = ChildText(go, "m_UnLockCost")) t->text = std::to_string(CoinPrice());
    ShowChild(go, "unlockGridBg", true);
    ShowChild(go, "m_UnLockBtn", true);
    ShowChild(go, "m_IsVip", false);
    if (engine::Text* t = ChildText(go, "m_LblAddNewGrid")) {
      t->gameObject()->SetActive(true);
      t->text = Loc("Obj/Eliminate/InfoBar/Button1");
    }
    return;
  }
  ShowChild(go, "m_UnLockBtn", false);
  ShowChild(go, "m_LblAddNewGrid", false);
  ShowChild(go, "unlockGridBg", false);
  ShowChild(go, "m_IsVip", bg.isVip);
}

// Adds only what is missing, so it can run after each purchase and at each opening. With 12
// backgrounds and a count of 14 it makes two; unless isInit is set, these wait inactive and pop in
// by turns.
void UIPanel_Store::InitGridBg(bool isInit) {
  StoreManager& store = StoreManager::Instance();
  // A cell whose entrance was cut short would otherwise stay hidden or too small.
  for (auto& bg : gridBgList)
    if (bg.go) {
      bg.go->transform()->set_localScale({0.9f, 0.9f, 0.9f});
      bg.go->SetActive(true);
    }
  std::vector<engine::Ref<engine::GameObject>> queued;
  while (static_cast<int32_t>(gridBgList.size()) < store.curGridNumWithoutBP()) {
    engine::GameObject* go = MakeBg(!isInit);
    // Without a new cell the list does not grow, and the loop would never end.
    if (!go) break;
    if (!isInit) {
      go->SetActive(false);
      queued.emplace_back(go);
    }
    gridBgList.push_back({go, false, false});
    RefreshBg(gridBgList.back());
  }
  if (!queued.empty()) {
    // One after another, 0.15 s apart, from the next frame.
    float at = 0;
    for (auto& q : queued) {
      engine::tween::Delay(at + 1.0f / 60).OnComplete([q] {
        if (!q) return;
        q->SetActive(true);
        // Each pop lasts as long as the gap between starts, so one ends as the next begins.
        engine::tween::Scale(q->transform(), 0.9f, 0.15f).SetEase(engine::tween::Ease::Linear);
      });
      at += 0.15f;
    }
  }
  // Tested on each call while the list is empty, so the battle-pass slots also appear if the
  // player pays after the panel was first built.
  if (bpGridBgList.empty() && BoardServices::IsPay())
    for (int32_t i = 0; i < store.buyBattlePassBouns; ++i)
      if (engine::GameObject* go = MakeBg(false)) {
        bpGridBgList.push_back({go, false, true});
        RefreshBg(bpGridBgList.back());
      }
  if (store.curGridNumWithoutBP() < StorageDefinition::MaxGridNum()) {
    // Made once and then only shown or hidden, so its click listener is added a single time.
    if (!buyGrid.go) {
      if (engine::GameObject* go = MakeBg(false)) {
        buyGrid = {go, true, false};
        engine::Ref<UIPanel_Store> self(this);
        if (engine::Transform* b = go->transform()->Find("m_UnLockBtn"))
          if (auto* btn = b->gameObject()->GetComponent<engine::Button>())
            btn->onClick.AddListener([self] {
              if (self) self->UnlockBtnClick();
            });
      }
    }
    // The purchase cell always follows the free and battle-pass cells.
    if (buyGrid.go) {
      buyGrid.go->SetActive(true);
      buyGrid.go->transform()->SetAsLastSibling();
    }
    RefreshBg(buyGrid);
  } else if (buyGrid.go) {
    buyGrid.go->SetActive(false);
  }
  // Must come after the purchase cell has claimed the last place, so that the item layer ends up
  // behind no background in the order.
  if (ItemGrid) ItemGrid->SetAsLastSibling();
}

// --- slots ---------------------------------------------------------------------------------------

void UIPanel_Store::RefreshGemBtnActive() {
  StoreManager& store = StoreManager::Instance();
  // Strictly greater: if one gem purchase added 4 slots, the offer would show with 5 slots left
  // and disappear with 4.
  bool show = StorageDefinition::MaxGridNum() - store.curGridNumWithoutBP() > store.addGridNumByGemOnce;
  if (btn_BuyGridByGem && btn_BuyGridByGem->transform()->parent())
    btn_BuyGridByGem->transform()->parent()->gameObject()->SetActive(show);
  // The price depends on buyGridByGemIndex, so both purchase paths call this again to show the
  // current one.
  costGem = StoreCellGemPrice(store.buyGridByGemIndex);
  SetText(t_GemCost, std::to_string(costGem));
}

// The current balance goes into the decision, and any refusal from the apply leaves the panel
// untouched.
void UIPanel_Store::BuyGridByGemClick() {
  StoreManager& store = StoreManager::Instance();
  const BuyStoreCellDecision buy = DecideBuyStoreCell(store, StoreCellPay::Gems, Currencies::Gems());
  if (BoardIntents::ApplyBuyStoreCell(store, buy) != SpendRefusal::None) return;
  InitGridBg(false);
  RefreshGemBtnActive();
}

void UIPanel_Store::UnlockBtnClick() {
  StoreManager& store = StoreManager::Instance();
  const BuyStoreCellDecision buy = DecideBuyStoreCell(store, StoreCellPay::Coins, Currencies::Coins());
  // InitGridBg hides the purchase cell at the maximum, so a tap that still gets here is logged as
  // an error rather than refused quietly.
  if (buy.kind == BuyStoreCellKind::AtMaximum) {
    Torvel::LogUtils::LogErrorToSDK("You have obtained the maximum number of grid!");
    return;
  }
  if (BoardIntents::ApplyBuyStoreCell(store, buy) != SpendRefusal::None) return;
  UnlockNewGrid();
}

// The cell is already bought and saved; the panel shows it.
void UIPanel_Store::UnlockNewGrid() {
  PanelAssets::Play("unlockStorePackOne");
  InitGridBg(false);
  RefreshGemBtnActive();
}

// --- items ---------------------------------------------------------------------------------------

void UIPanel_Store::LayOutItems() {
  // Leaves one position per item. Swaps, moves and removals slide cells to these entries, so this
  // must run after storeItemList is filled.
  localPosList.clear();
  for (size_t i = 0; i < storeItemList.size(); ++i) {
    engine::Vector3 p = SlotPosition(static_cast<int32_t>(i));
    if (storeItemList[i].go) storeItemList[i].go->transform()->set_localPosition(p);
    localPosList.push_back(p);
  }
}

// Rebuilds the cells from the map's list instead of comparing them; without a map the list simply
// stays empty.
void UIPanel_Store::InitItem() {
  for (auto& c : storeItemList)
    if (c.go) engine::Object::Destroy(c.go.get());
  storeItemList.clear();
  MergeMapData* map = Map();
  if (!map) return;
  auto& links = BoardPanelLinks::Get();
  for (size_t i = 0; i < map->storePackList.size(); ++i) {
    auto& rec = map->storePackList[i];
    engine::GameObject* cell = PanelAssets::Spawn("Item_Storage", ItemGrid.get());
    if (!cell) {
      cell = engine::GameObject::CreateChild(ItemGrid.get(), "Item_Storage", true);
      cell->rectTransform()->sizeDelta = {150, 150};
      // Almost invisible, but the image gives pointer events something to hit.
      cell->AddComponent<engine::Image>()->color = engine::Color(1, 1, 1, 0.01f);
    }
    PanelAssets::ItemIcon(rec->PrefabName, cell->transform(), 130);
    auto* input = cell->AddComponent<Item_StorageInput>();
    input->panel = this;
    storeItemList.push_back({cell, rec, static_cast<int32_t>(i), {}, true, false});
    // Only free records carry badges. Order and daily-task badges share one corner, so the order
    // wins when both apply; the maximum-level badge sits in the opposite corner and can join
    // either.
    if (rec->IsFree()) {
      if (links.isOrderItem(rec->PrefabName)) {
        if (auto* b = PanelAssets::Spawn("ItemState_Task", cell->transform()))
          b->transform()->set_localPosition({40, -40, 0});
      } else if (links.isDailyTaskItem(rec->PrefabName)) {
        if (auto* b = PanelAssets::Spawn("ItemState_DailyTask", cell->transform()))
          b->transform()->set_localPosition({40, -40, 0});
      }
      if (rec->Definition && rec->Definition->IsMaxLevel())
        if (auto* b = PanelAssets::Spawn("ItemState_MaxLevel", cell->transform()))
          b->transform()->set_localPosition({-40, -40, 0});
    }
  }
  LayOutItems();
}

// Finds the slot whose square, GridWidth wide, holds the point, or -1. Ordinary slots come first
// and battle-pass slots after them; the purchase cell is not a target. If GridWidth were 150, a
// point 60 right and 70 below a centre would hit that slot, while 80 right would fall to the
// neighbour. On a shared edge the lower index wins.
int32_t UIPanel_Store::TryReturnIndexByLocal(engine::Vector3 local) {
  std::vector<ItemBg_Storage*> bgs;
  for (auto& b : gridBgList) bgs.push_back(&b);
  for (auto& b : bpGridBgList) bgs.push_back(&b);
  const float half = static_cast<float>(GridWidth / 2);
  for (size_t i = 0; i < bgs.size(); ++i) {
    // The background of slot i stands where slot i's item stands.
    engine::Vector3 p = SlotPosition(static_cast<int32_t>(i));
    if (std::abs(p.x - local.x) <= half && std::abs(p.y - local.y) <= half) return static_cast<int32_t>(i);
  }
  return -1;
}

// Ends in one of three ways: a swap, a move to the end, or a glide back to where the drag began. A
// point outside the slots reaches the decision as -1.
void UIPanel_Store::DropAt(int32_t itemIndex, engine::Vector3 localPoint) {
  if (itemIndex < 0 || itemIndex >= static_cast<int32_t>(storeItemList.size())) return;
  MergeMapData* map = Map();
  const StoreReorderDecision reorder =
      map ? DecideStoreReorder(*map, itemIndex, TryReturnIndexByLocal(localPoint)) : StoreReorderDecision{};
  // Refers into the list, so it is used only in the branch that does not reorder it.
  Item_Storage& cell = storeItemList[itemIndex];
  if (map && BoardIntents::ApplyStoreReorder(*map, reorder)) {
    if (reorder.kind == StoreReorderKind::Swap)
      ExchangeTwoItem(reorder.from, reorder.to);
    else
      MoveToEnd(reorder.from);
  } else {
    if (cell.go) {
      engine::Ref<engine::GameObject> go = cell.go;
      engine::Ref<engine::Transform> grid = ItemGrid;
      // The glide is in world space because the cell still hangs under moveItemRoot; it rejoins
      // the grid on arrival.
      engine::tween::Move(go->transform(), cell.startWorldPos, 0.2f).OnComplete([go, grid] {
        if (go && grid) go->transform()->SetParent(grid.get(), true);
      });
    }
  }
  // Reached after all three outcomes, so the dragged cell becomes clickable again.
  for (auto& c : storeItemList) c.canClick = true;
}

// The storage is already reordered and saved; the cells follow it.
void UIPanel_Store::ExchangeTwoItem(int32_t from, int32_t to) {
  const int32_t shown = static_cast<int32_t>(storeItemList.size());
  if (from >= shown || to >= shown) return;
  // The strip under the board shows the same storage, so it follows too: -1 names no insert
  // position and false skips the bounce.
  if (auto* c = BoardPanelLinks::Controller()) c->RefreshBottomStore(-1, false);
  std::swap(storeItemList[from], storeItemList[to]);
  // After the swap each index holds the other cell, so number, sibling order and target position
  // are all taken from i.
  for (int32_t i : {from, to}) {
    Item_Storage& cell = storeItemList[i];
    cell.curIndex = i;
    if (cell.go) {
      cell.go->transform()->SetParent(ItemGrid.get(), true);
      cell.go->transform()->SetSiblingIndex(i);
      engine::tween::MoveLocal(cell.go->transform(), localPosList[i], 0.2f);
    }
  }
}

// Taking index 1 of [a, b, c, d] gives [a, c, d, b]: c and d slide forward one slot and b goes to
// the last.
void UIPanel_Store::MoveToEnd(int32_t index) {
  if (index >= static_cast<int32_t>(storeItemList.size())) return;
  if (auto* c = BoardPanelLinks::Controller()) c->RefreshBottomStore(-1, false);
  // Copied because the erase destroys the entry.
  Item_Storage moved = storeItemList[index];
  storeItemList.erase(storeItemList.begin() + index);
  storeItemList.push_back(moved);
  for (size_t i = 0; i < storeItemList.size(); ++i) {
    Item_Storage& cell = storeItemList[i];
    cell.curIndex = static_cast<int32_t>(i);
    if (!cell.go) continue;
    // Only the moved cell was lifted out by the drag. It returns to ItemGrid before the tween,
    // since the target is local to that grid.
    if (i + 1 == storeItemList.size()) cell.go->transform()->SetParent(ItemGrid.get(), true);
    engine::tween::MoveLocal(cell.go->transform(), localPosList[i], 0.2f);
  }
}

// Returns false for a bad index, a missing record or controller, or a board with no free cell. On
// success the record is handed to the controller, but removing the cell from this panel is left to
// ClickItem.
bool UIPanel_Store::TrySetItemToMap(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(storeItemList.size())) return false;
  // The copy keeps the record alive while the controller handles it.
  auto rec = storeItemList[index].itemData;
  auto* c = BoardPanelLinks::Controller();
  if (!rec || !c) return false;
  Vector2Int cell;
  engine::Vector3 at =
      storeItemList[index].go ? storeItemList[index].go->transform()->position() : engine::Vector3::zero();
  if (!c->TryGetNearEmptyGrid({1, 1}, cell, true, at)) return false;
  c->StorePackUIReturnMap(cell, rec);
  return true;
}

void UIPanel_Store::ClickItem(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(storeItemList.size())) return;
  Item_Storage& cell = storeItemList[index];
  if (!cell.canClick || cell.leaving) return;
  if (!TrySetItemToMap(index)) return;
  cell.leaving = true;
  // The lists follow the storage at once; only the picture shrinks away.
  engine::Ref<engine::GameObject> go = cell.go;
  // From here the reference cell no longer names the tapped item, which is why go was copied.
  // Taking slot 1 of four moves slots 2 and 3 to 1 and 2; localPosList keeps its old length, and
  // its spare last entry does no harm.
  storeItemList.erase(storeItemList.begin() + index);
  for (size_t i = index; i < storeItemList.size(); ++i) {
    storeItemList[i].curIndex = static_cast<int32_t>(i);
    if (storeItemList[i].go) engine::tween::MoveLocal(storeItemList[i].go->transform(), localPosList[i], 0.2f);
  }
  if (go) {
    if (auto* input = go->GetComponent<Item_StorageInput>()) input->panel.reset();
    engine::tween::Scale(go->transform(), 0, 0.3f).SetEase(engine::tween::Ease::InBack).OnComplete([go] {
      if (go) engine::Object::Destroy(go.get());
    });
  }
}

// --- top store -----------------------------------------------------------------------------------

void UIPanel_Store::InitTopItem() {
  size_t i = 0;
  // Cells are reused by position and made only when the list is too short, so a second call
  // refills them.
  for (auto& [name, lv] : StoreManager::TopStoreInfoData()) {
    if (i >= topStoreItemList.size()) {
      engine::GameObject* go = PanelAssets::Spawn("Item_TopStore", trans_topItemRoot.get());
      if (!go) {
        go = engine::GameObject::CreateChild(trans_topItemRoot.get(), "Item_TopStore", true);
        go->rectTransform()->sizeDelta = {150, 150};
      }
      topStoreItemList.push_back({go, {}, 0});
    }
    Item_TopStorage& top = topStoreItemList[i++];
    top.itemName = name;
    top.unlockLv = lv;
    if (engine::GameObject* go = top.go.get()) {
      engine::Transform* root = go->transform()->Find("trans_itemRoot");
      if (!root) root = go->transform();
      // Removed immediately, because RefreshTopStore looks up "pic" by name at the end of this
      // method and must find the new picture.
      if (engine::Transform* old = root->Find("pic")) engine::Object::DestroyImmediate(old->gameObject());
      if (engine::GameObject* pic = PanelAssets::ItemIcon(name, root, 112)) pic->set_name("pic");
      auto* btn = go->GetComponent<engine::Button>();
      if (!btn) {
        if (!go->GetComponent<engine::Image>())
          go->AddComponent<engine::Image>()->color = engine::Color(1, 1, 1, 0.01f);
        btn = go->AddComponent<engine::Button>();
      }
      engine::Ref<UIPanel_Store> self(this);
      // A reused cell would otherwise keep its old listener and answer one tap twice.
      btn->onClick.RemoveAllListeners();
      // The name is captured by value because growing topStoreItemList can move its entries.
      btn->onClick.AddListener([self, name = top.itemName] {
        if (self) self->ClickTopItem(name);
      });
    }
  }
  RefreshTopStore();
}

// The record is requested only once a free cell is found. The row is refreshed even when nothing
// was taken, so it shows the current stock.
void UIPanel_Store::ClickTopItem(const std::string& itemName) {
  StoreManager& store = StoreManager::Instance();
  auto* c = BoardPanelLinks::Controller();
  if (store.IsItemInTopStore(itemName) && c) {
    Vector2Int cell;
    if (c->TryGetNearEmptyGrid({1, 1}, cell, true, engine::Vector3::zero()))
      if (auto rec = store.GetTopItemData(itemName)) c->TopStorePackUIReturnMap(cell, rec);
  }
  RefreshTopStore();
}

void UIPanel_Store::RefreshTopStore() {
  StoreManager& store = StoreManager::Instance();
  for (auto& top : topStoreItemList) {
    engine::GameObject* go = top.go.get();
    if (!go) continue;
    // An unlock level of 6 is locked at level 5 and open at 6. Being locked hides the picture,
    // whereas an item merely absent from the top store is dimmed to 0.6.
    bool locked = BoardServices::CurLevelIndex() < top.unlockLv;
    ShowChild(go, "trans_lock", locked);
    engine::Transform* root = go->transform()->Find("trans_itemRoot");
    if (root) root->gameObject()->SetActive(!locked);
    float alpha = store.IsItemInTopStore(top.itemName) ? 1.0f : 0.6f;
    if (auto* g = go->GetComponent<engine::CanvasGroup>()) g->set_alpha(alpha);
    if (engine::Transform* pic = (root ? root : go->transform())->Find("pic"))
      if (auto* img = pic->gameObject()->GetComponent<engine::Image>()) img->color.a = alpha;
  }
  store.RefreshTips();
}

// --- registration --------------------------------------------------------------------------------

void UIPanel_Store::Register() {
  static std::once_flag once;
  // Repeated calls bind only once. Each string names the widget that fills the member beside it,
  // so renaming one means changing the layout as well.
  std::call_once(once, [] {
    using P = UIPanel_Store;
    engine::ScriptRegistry::Register<P>("UIPanel_Store")
        .Bind("Btn_Close", &P::Btn_Close)
        .Bind("btn_BuyGridByGem", &P::btn_BuyGridByGem)
        .Bind("btn_ShowTutorial", &P::btn_ShowTutorial)
        .Bind("Lbl_Title", &P::Lbl_Title)
        .Bind("LblDiscribe", &P::LblDiscribe)
        .Bind("t_GemCost", &P::t_GemCost)
        .Bind("t_UnlockByGem", &P::t_UnlockByGem)
        .Bind("t_topDescribe", &P::t_topDescribe)
        .Bind("toggleGroup", &P::toggleGroup)
        .Bind("topRedTip", &P::topRedTip)
        .Bind("toggle_normal", &P::toggle_normal)
        .Bind("toggle_top", &P::toggle_top)
        .Bind("trans_normalStore", &P::trans_normalStore)
        .Bind("trans_topStore", &P::trans_topStore)
        .Bind("ItemBgGrid", &P::ItemBgGrid)
        .Bind("ItemGrid", &P::ItemGrid)
        .Bind("moveItemRoot", &P::moveItemRoot)
        .Bind("trans_topItemRoot", &P::trans_topItemRoot);
  });
}
