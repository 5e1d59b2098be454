// Item creation, the storage paths onto the board, the cell searches and the selection.

#include "board/model/BoardIntents.h"
#include "board/model/DropOutcome.h"
#include "board/model/LootTable.h"
#include "board/model/MergeItemData.h"
#include "board/model/MergeLevelManager.h"
#include "board/model/MergeMapData.h"
#include "board/view/BoardItemPools.h"
#include "board/view/BubbleItem.h"
#include "board/view/MergeController.h"
#include "board/view/MergeItem.h"
#include "board/view/UIMergeBase.h"
#include "core/AssetSystem.h"
#include "core/AudioManager.h"
#include "core/LogUtils.h"
#include "core/VibrateSystem.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "game/TimeManager.h"
#include "ui/TextTipSystem.h"

using engine::GameObject;
using engine::Vector3;
using C = MergeItemCategoryType;

namespace {
// Every record made here starts with ChargeFinishDate at the maximum date, no automatic charges
// and swallowing off. With forBubble true those defaults stay; otherwise the definition's category
// and charge settings adjust them.
std::shared_ptr<MergeItemData> NewRecord(const std::string& name, Vector2Int cell,
                                         const std::shared_ptr<MergeItemDefinition>& def, bool inBubble, bool locked,
                                         MergeItemData::Date bubbleDie, int32_t carried, int32_t totalCharged,
                                         bool forBubble) {
  auto r = MergeItemData::Create(name, cell, def);
  auto now = TimeManager::UtcNow();
  r->IsInBubble = inBubble;
  r->IsLocked = locked;
  r->bubbleDieTime = bubbleDie;
  r->chargeRemainUseTimes = carried;
  r->totalChargedCount = totalCharged;
  r->ChargeFinishDate = MergeItemData::MaxDate();
  r->totalChargedCount_Auto = 0;
  r->canSwallow = false;
  if (!forBubble) {
    if (def->CategoryType == C::wake) r->ChargeFinishDate = now.AddSeconds(def->ChargeLoopCDSecond());
    // An item with automatic charges starts with one, not the full number: a TotalChargeCount_Auto
    // of 5 gives 1, and 0 gives 0.
    r->totalChargedCount_Auto = def->TotalChargeCount_Auto > 0 ? 1 : 0;
    C c = def->CategoryType;
    r->canSwallow = c == C::swallowC || c == C::swallowZ || c == C::swallowF;
  }
  return r;
}
}  // namespace

// Follows loot tables until a draw gives a name without the "Loot_" prefix, since a table can hand
// out another table. If "Loot_A" yields "Loot_B" and that yields "x", the result is "x" after two
// draws. An id with no table comes back unchanged.
std::string MergeController::FindItemFromPool(const std::string& pondId) {
  std::string id = pondId;
  int32_t draws = 0;
  // The cap ends the walk when tables lead to each other in a circle or keep giving invalid
  // rewards. An invalid draw counts too and leaves id alone, so the same table is drawn again. At
  // the cap the result may still start with "Loot_", which is why callers look up a definition
  // before using it.
  while (draws < 51) {
    auto* table = LootTable::LootTableDic().Find(id);
    if (!table || !*table) break;
    MergeRewardItem r = (*table)->pool.GetRandomRewardItem();
    ++draws;
    if (r.IsValidReward()) {
      id = r.name;
      if (id.rfind("Loot_", 0) != 0) break;
    }
  }
  return id;
}

// Puts a new item on the cell and replaces what the map held there. The record goes into the map
// before the view is spawned, so a false result doesn't by itself mean that the cell is unchanged.
// MergeTwoItem's callers read the cell again for that reason.
bool MergeController::CreateItem_InGridDirectly(const std::string& itemName, Vector2Int E, bool effect, int32_t count) {
  if (itemName.empty()) return false;
  std::string name = itemName.rfind("Loot_", 0) == 0 ? FindItemFromPool(itemName) : itemName;
  auto def = MergeItemDefinition::Find(name);
  MergeMapData* map = Map();
  if (!def || !map || !map->gridDataDict.count(E)) return false;
  // The caller's count becomes the remaining uses, next to one starting charge. A merge passes the
  // sum of what its two containers had left; the other callers here pass 0.
  auto r = NewRecord(name, E, def, false, false, MergeItemData::MaxDate(), count, 1, false);
  map->ChangeItemData(E, r);
  map->AddOrRemoveItemData();
  MergeItem* view = SpawnView(name);
  if (!view) return false;
  if (GameObject* floor = FloorOf(E)) view->transform()->set_position(floor->transform()->position());
  view->gameObject()->SetActive(true);
  view->InitItemInfo(uiMergeBase.get(), this, r);
  if (effect) {
    SetCurrentSelectData(r);
    view->PlayTween_CreateByScale();
    if (GameObject* floor = FloorOf(E)) ShowWithTween_BoxSelected(floor->transform()->position(), {}, false, 0.15f);
    PlayMergeEffect(view->spriteRootTran.get());
  }
  if (uiMergeBase) uiMergeBase->ShowNewDiscoveryView(name);
  return true;
}

// The map holds the record at E from the start, while the view still travels there from P. Code
// that reads the map during the flight already finds the cell taken.
void MergeController::CreateItem_FlyToGrid(const std::string& itemName, Vector3 P, Vector2Int E, int32_t bubbleSeconds,
                                           bool locked, bool selected, bool defaultJump) {
  MergeMapData* map = Map();
  if (itemName.empty() || !map || !map->gridDataDict.count(E)) return;
  std::string name = itemName.rfind("Loot_", 0) == 0 ? FindItemFromPool(itemName) : itemName;
  auto def = MergeItemDefinition::Find(name);
  if (!def) return;
  // Zero or a negative number means no bubble and a die time at the maximum date; 60 means a
  // bubble that dies 60 seconds from now.
  bool inBubble = bubbleSeconds >= 1;
  auto die = inBubble ? TimeManager::UtcNow().AddSeconds(bubbleSeconds) : MergeItemData::MaxDate();
  // The last argument stays false even for a bubbled item, so an item on the grid gets its
  // category settings, unlike the free bubbles of CreateBubbleItem.
  auto r = NewRecord(name, E, def, inBubble, locked, die, 0, 1, false);
  map->ChangeItemData(E, r);
  map->AddOrRemoveItemData();
  GameObject* floor = FloorOf(E);
  // Selection works from the record and the floor, so it doesn't depend on the view spawned below.
  if (selected) {
    SetCurrentSelectData(r);
    if (floor) ShowWithTween_BoxSelected(floor->transform()->position(), {}, false, 0.3f);
  }
  if (MergeItem* view = SpawnView(name)) {
    view->transform()->set_localScale(Vector3{1, 1, 1});
    view->transform()->set_position(P);
    view->gameObject()->SetActive(true);
    view->InitItemInfo(uiMergeBase.get(), this, r);
    // With no floor object for the cell, the flight ends where it began, at P.
    view->PlayTween_CreateByFly(floor ? floor->transform()->position() : P, defaultJump);
  }
  if (uiMergeBase) uiMergeBase->ShowNewDiscoveryView(name);
}

// Makes a bubble that belongs to no cell: the record goes into the bubble list, and (0,0) merely
// fills its position. Loot names aren't resolved here, so the name must have a definition of its
// own.
void MergeController::CreateBubbleItem(const std::string& itemName, int32_t seconds, Vector3 P) {
  auto def = itemName.empty() ? nullptr : MergeItemDefinition::Find(itemName);
  MergeMapData* map = Map();
  if (!def || !map) return;
  auto r = NewRecord(itemName, Vector2Int{0, 0}, def, true, false, TimeManager::UtcNow().AddSeconds(seconds), 0,
                     def->TotalChargeCount, true);
  map->AddDataToBubbleList(r);
  // From here on the work is visual. The record stays in the bubble list even when there is no
  // root to show it under.
  if (!bubbleRoot) return;
  auto* view = BoardItemPools::Instance().SpawnBubbleItem(bubbleRoot.get());
  if (!view) return;
  if (auto& so = AudioManager::audioClipSO()) AudioManager::Instance()->PlayEffect(so->Produce_Bubble);
  view->gameObject()->SetActive(true);
  view->transform()->set_position(P);
  view->InitWithData(r, this);
}

// Places an existing record rather than a new one, so its charges and other state come along. The
// store isn't touched here; ApplyStoreDrop removes the record itself.
void MergeController::CreateItem_ByClickStoreItem(const std::shared_ptr<MergeItemData>& s, Vector3 P, Vector2Int E,
                                                  bool fromStoreFlight) {
  MergeMapData* map = Map();
  if (!s || s->PrefabName.empty() || !MergeItemDefinition::Find(s->PrefabName) || !map || !map->gridDataDict.count(E))
    return;
  map->ChangeItemData(E, s);
  MergeItem* view = SpawnView(s->PrefabName);
  if (!view) return;
  view->transform()->set_position(P);
  view->gameObject()->SetActive(true);
  view->InitItemInfo(uiMergeBase.get(), this, s);
  SetCurrentSelectData(s);
  if (dragPanelTran) view->transform()->SetParent(dragPanelTran.get(), true);
  // The landing callback runs later, when the controller or the view may be gone, so it holds
  // checked references instead of raw pointers.
  engine::Ref<MergeController> self(this);
  engine::Ref<MergeItem> vr(view);
  GameObject* floor = FloorOf(E);
  Vector3 end = floor ? floor->transform()->position() : P;
  auto landed = [self, vr, end] {
    if (!self) return;
    self->ShowWithTween_BoxSelected(end, {}, false, 0.15f);
    if (vr) vr->RefreshBagToMapEffet();
    self->RefreshMergeItemByChangeItem();
  };
  if (fromStoreFlight)
    view->PlayTween_FlyingFromStore(P, end, landed);
  else
    view->PlayTween_Flying(P, landed, 1);
}

// ApplyTakeFromStore makes the change to the map and store; the rest of the method shows the
// result. A refused take changes nothing on screen, and an outcome other than Place just redraws
// the bottom store.
void MergeController::StorePackUIReturnMap(Vector2Int E, const std::shared_ptr<MergeItemData>& s) {
  MergeMapData* map = Map();
  if (!s || !map) return;
  const FromStoreDecision take = DecideTakeFromStore(*map, s.get(), StoreShelf::Bottom, E);
  if (!BoardIntents::ApplyTakeFromStore(*map, s, take)) return;
  if (take.kind != FromStoreKind::Place) {
    if (uiMergeBase) uiMergeBase->RefreshBottomStore(-1, true);
    return;
  }
  MergeItem* view = SpawnView(s->PrefabName);
  if (view) {
    if (GameObject* floor = FloorOf(E)) view->transform()->set_position(floor->transform()->position());
    view->gameObject()->SetActive(true);
    view->InitItemInfo(uiMergeBase.get(), this, s);
    view->PlayTween_CreateByScale();
  }
  if (uiMergeBase) uiMergeBase->RefreshBottomStore(-1, true);
  SetCurrentSelectData(s);
  if (view) {
    ShowWithTween_BoxSelected(view->transform()->position(), {}, false, 0.15f);
    if (!view->gameObject()->activeSelf()) view->gameObject()->SetActive(true);
    view->RefreshBagToMapEffet();
  }
}

// Same path as for the bottom shelf, but decided for the top one and without redrawing the bottom
// store.
void MergeController::TopStorePackUIReturnMap(Vector2Int E, const std::shared_ptr<MergeItemData>& s) {
  MergeMapData* map = Map();
  if (!s || !map) return;
  const FromStoreDecision take = DecideTakeFromStore(*map, s.get(), StoreShelf::Top, E);
  if (!BoardIntents::ApplyTakeFromStore(*map, s, take)) return;
  if (take.kind != FromStoreKind::Place) return;
  MergeItem* view = SpawnView(s->PrefabName);
  if (view) {
    if (GameObject* floor = FloorOf(E)) view->transform()->set_position(floor->transform()->position());
    view->gameObject()->SetActive(true);
    view->InitItemInfo(uiMergeBase.get(), this, s);
    view->PlayTween_CreateByScale();
  }
  SetCurrentSelectData(s);
  if (view) {
    ShowWithTween_BoxSelected(view->transform()->position(), {}, false, 0.15f);
    view->RefreshBagToMapEffet();
  }
}

// ---------------------------------------------------------------------------------------------
// Cell searches

bool MergeController::TryGetNearEmptyGrid(Vector2Int S, Vector2Int& out, bool showTip) {
  MergeMapData* map = Map();
  // On failure out is (0,0), which looks like any other cell, so callers must go by the return
  // value.
  out = Vector2Int{0, 0};
  if (!map) return false;
  if (auto cell = FindNearEmptyCell(*map, S, BoardBounds{gridXCount, gridYCount})) {
    out = *cell;
    return true;
  }
  if (showTip) ShowNoRoomTip(S);
  return false;
}

void MergeController::ShowNoRoomTip(Vector2Int S) {
  GameObject* floor = FloorOf(S);
  // A start outside the map, or one without a floor object, gives no tip and no vibration.
  if (!floor || !IsMapCell(S)) return;
  VibrateSystem::Haptic(HapticTypes::Selection);
  Vector3 at = floor->transform()->position();
  at.y += 0.1f * WorldUnit();
  TextTipSystem::Instance()->ShowTip(at, BoardServices::Localize("Obj/code/Eliminate/Text"), TextTipColorType::Yellow);
}

// For callers that have a screen position of their own for the tip. The inner search is told to
// stay silent, otherwise two tips could appear.
bool MergeController::TryGetNearEmptyGrid(Vector2Int S, Vector2Int& out, Vector3 tipWorldPos) {
  if (TryGetNearEmptyGrid(S, out, false)) return true;
  tipWorldPos.y += 0.1f * WorldUnit();
  TextTipSystem::Instance()->ShowTip(tipWorldPos, BoardServices::Localize("Obj/code/Eliminate/Text"),
                                     TextTipColorType::Yellow);
  return false;
}

// Unlike the near search, this one reports failure through its result alone and shows no tip.
bool MergeController::TryGetEmptyGridAround(Vector2Int S, Vector2Int& out, bool sidewaysOnly) const {
  MergeMapData* map = Map();
  out = Vector2Int{0, 0};
  if (!map) return false;
  auto cell = FindEmptyCellAround(*map, S, BoardBounds{gridXCount, gridYCount}, sidewaysOnly);
  if (cell) out = *cell;
  return cell.has_value();
}

// ---------------------------------------------------------------------------------------------
// Selection and sale

void MergeController::SetCurrentSelectData(const std::shared_ptr<MergeItemData>& record) {
  currentSelectItemData = record;
  // A new selection, even an empty one, ends the revoking state that SellSelectedItem sets.
  isRevoking = false;
  // The selection is stored before the panel refreshes, so an exception there is logged and the
  // board operation that called this can carry on.
  try {
    if (uiMergeBase) uiMergeBase->RefreshSelectItemInfo();
  } catch (const std::exception& e) {
    Torvel::LogUtils::LogErrorToSDK(std::string("[MergeController][SetCurrentSelectData] error:") + e.what());
  }
}

// Takes the selected item off the board but keeps it as the current selection with isRevoking set,
// until SetCurrentSelectData is called again.
void MergeController::SellSelectedItem() {
  if (!currentSelectItemData) {
    engine::Debug::LogError("Err:currentSelectItemData is null!");
    return;
  }
  MergeMapData* map = Map();
  isRevoking = true;
  auto r = currentSelectItemData;
  if (map) {
    // Only the record standing on that cell is taken off; a stale selection removes nothing else.
    auto it = map->itemDataDict.find(r->GridPos);
    if (it != map->itemDataDict.end() && it->second == r) map->ChangeItemData(r->GridPos, nullptr);
    map->AddOrRemoveItemData();
  }
  // The cast gives null when the record has no view or one of another type; the board is saved
  // either way.
  if (auto* v = dynamic_cast<MergeItem*>(r->ItemGO.get())) Unspawn(v);
  SaveBoard();
}
